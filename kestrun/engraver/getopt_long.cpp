#include "engraver/getopt_long.hpp"

#include <algorithm>

#include "scheme/printer.hpp"
#include "scheme/utf8.hpp"

namespace kestrun::getopt_long {

namespace {

std::string to_utf8(std::u32string_view text) {
    std::string out;
    for (char32_t c : text) kestrun_scheme::printer::append_utf8(out, c);
    return out;
}

std::size_t char_count(std::string_view utf8) { return kestrun_scheme::utf8::decode(utf8).size(); }

} // namespace

std::string LongOption::describe() const {
    std::string out;
    if (short_name != NO_SHORT_NAME) {
        out += '-';
        kestrun_scheme::printer::append_utf8(out, short_name);
        if (long_name) out += ", ";
    }
    if (long_name) {
        out += "--";
        out += *long_name;
    }
    return out;
}

std::string OptionError::message() const {
    switch (kind) {
    case Kind::requires_argument: return "option `" + text + "' requires an argument";
    case Kind::does_not_allow_argument: return "option `" + text + "' does not allow an argument";
    case Kind::unrecognized: return "unrecognized option: `" + text + "'";
    }
    return {};
}

Step GetoptLong::next_option() {
    if (index >= args.size()) return EndOfOptions{};
    if (pos >= args[index].size()) {
        ++index;
        while (index < args.size() && args[index].empty()) ++index;
        pos = 0;
        if (index >= args.size()) return EndOfOptions{};
    }
    if (pos != 0) return short_option();
    const std::u32string& arg = args[index];
    if (arg.size() > 1 && arg[0] == U'-') {
        if (arg[1] != U'-') {
            pos = 1;
            return short_option();
        }
        if (arg.size() > 2) return long_option();
    }
    return EndOfOptions{};
}

Step GetoptLong::long_option() {
    const std::u32string& arg = args[index];
    std::u32string_view body = std::u32string_view(arg).substr(2);
    std::optional<std::u32string_view> value;
    auto eq = body.find(U'=');
    std::u32string_view name = body.substr(0, eq);
    if (eq != std::u32string_view::npos) value = body.substr(eq + 1);
    std::u32string prefix(name);
    const LongOption* row = nullptr;
    for (const LongOption& o : table) {
        if (o.long_name && kestrun_scheme::utf8::decode(*o.long_name).starts_with(prefix)) {
            row = &o;
            break;
        }
    }
    if (row == nullptr) return OptionError{OptionError::Kind::unrecognized, to_utf8(arg)};
    ++index;
    pos = 0;
    if (!row->argument) {
        if (value) return OptionError{OptionError::Kind::does_not_allow_argument, row->describe()};
        return FoundOption{row, std::nullopt};
    }
    if (value) return FoundOption{row, to_utf8(*value)};
    if (index < args.size()) return FoundOption{row, to_utf8(args[index++])};
    ++index;
    return OptionError{OptionError::Kind::requires_argument, row->describe()};
}

Step GetoptLong::short_option() {
    const std::u32string& arg = args[index];
    char32_t c = arg[pos];
    const LongOption* row = nullptr;
    for (const LongOption& o : table) {
        if (o.short_name == c) {
            row = &o;
            break;
        }
    }
    if (row == nullptr) {
        std::string text = "-";
        kestrun_scheme::printer::append_utf8(text, c);
        return OptionError{OptionError::Kind::unrecognized, text};
    }
    ++pos;
    if (!row->argument) return FoundOption{row, std::nullopt};
    if (pos < arg.size()) {
        std::string value = to_utf8(std::u32string_view(arg).substr(pos));
        ++index;
        pos = 0;
        return FoundOption{row, std::move(value)};
    }
    pos = 0;
    if (index + 1 < args.size()) {
        std::string value = to_utf8(args[index + 1]);
        index += 2;
        return FoundOption{row, std::move(value)};
    }
    index += 2;
    return OptionError{OptionError::Kind::requires_argument, row->describe()};
}

std::string table_string(std::span<const LongOption> table) {
    std::vector<std::string> left;
    std::size_t width = 0;
    for (const LongOption& o : table) {
        std::string l;
        if (o.short_name != NO_SHORT_NAME) {
            l += '-';
            kestrun_scheme::printer::append_utf8(l, o.short_name);
        } else {
            l += "  ";
        }
        l += (o.short_name != NO_SHORT_NAME && o.long_name) ? ", " : "  ";
        if (o.long_name) {
            l += "--";
            l += *o.long_name;
        }
        if (o.argument) {
            l += o.long_name ? "=" : " ";
            l += *o.argument;
        }
        width = std::max(width, char_count(l));
        left.push_back(std::move(l));
    }
    std::string out;
    const std::string indent(width + 7, ' ');
    for (std::size_t i = 0; i < table.size(); ++i) {
        std::string line = "  " + left[i];
        std::size_t col = 2 + char_count(left[i]);
        if (col < width + 5) line.append(width + 5 - col, ' ');
        for (char c : table[i].help) {
            line += c;
            if (c == '\n') line += indent;
        }
        out += line;
        out += '\n';
    }
    return out;
}

} // namespace kestrun::getopt_long
