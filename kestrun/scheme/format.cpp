#include "scheme/format.hpp"

#include "scheme/printer.hpp"

namespace kestrun_scheme::format {

std::optional<std::string> simple_format(std::string_view message, const std::vector<value::Value>& args) {
    std::string out;
    std::size_t next = 0;
    for (std::size_t i = 0; i < message.size(); ++i) {
        char c = message[i];
        if (c != '~') {
            out += c;
            continue;
        }
        if (i + 1 >= message.size()) return std::nullopt;
        char d = message[++i];
        switch (d) {
        case 'A':
        case 'a':
        case 'S':
        case 's':
            if (next >= args.size()) return std::nullopt;
            printer::print(args[next++], out, d == 'S' || d == 's');
            break;
        case '%': out += '\n'; break;
        case '~': out += '~'; break;
        default: return std::nullopt;
        }
    }
    return out;
}

} // namespace kestrun_scheme::format
