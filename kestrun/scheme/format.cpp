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

#include "scheme/error.hpp"
#include "scheme/port.hpp"
#include "scheme/module.hpp"

namespace kestrun_scheme::port {
namespace {
using namespace value;
Value prim_simple_format(const Value* a, std::size_t n) {
    if (!is_string(a[1])) return error::wrong_type_expecting("simple-format", 2, "string", a[1]);
    std::vector<Value> args(a + 2, a + n);
    auto text = format::simple_format(string_view_of(a[1]), args);
    if (!text) return error::misc("simple-format", "FORMAT: Missing argument for ~~~A", {a[1]});
    if (a[0] == kFalse) return Value::str(*text);
    Value p = a[0] == kTrue ? current_output_port() : a[0];
    Port* port = as_port(p);
    if (port == nullptr || !port->has_output()) return error::wrong_type_expecting("simple-format", 1, "output port", a[0]);
    port->write(*text);
    return kUnspecified;
}
}
void register_format_primitives() {
    module::defprim("simple-format", 2, 0, true, prim_simple_format);
}
}
