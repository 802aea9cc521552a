#include "engraver/program_option.hpp"

#include <algorithm>

#include "engraver/global.hpp"
#include "engraver/scm.hpp"
#include "engraver/warn.hpp"
#include "scheme/error.hpp"
#include "scheme/eval.hpp"
#include "scheme/hashtable.hpp"
#include "scheme/module.hpp"
#include "scheme/port.hpp"
#include "scheme/prims/control.hpp"
#include "scheme/printer.hpp"
#include "scheme/utf8.hpp"

namespace kestrun::program_option {

namespace val = kestrun_scheme::value;
namespace err = kestrun_scheme::error;
namespace ht = kestrun_scheme::hashtable;
using kestrun_scheme::prims::control::object_property;
using kestrun_scheme::prims::control::set_object_property;

thread_local bool DEBUG_SKYLINES = false;
thread_local bool RELATIVE_INCLUDES = false;
thread_local bool DO_INTERNAL_TYPE_CHECKING = false;
thread_local bool MUSIC_STRINGS_TO_PATHS = false;
thread_local bool PARSE_PROTECT = true;
thread_local bool STRICT_INFINITY_CHECKING = false;
thread_local bool DEBUG_PROPERTY_CALLBACKS = false;
thread_local bool PROFILE_PROPERTY_ACCESSES = false;
thread_local bool PARSED_OBJECTS_SHOULD_BE_DEAD = false;
thread_local bool DEBUG_PAGE_BREAKING_SCORING = false;

namespace {

struct OptionState {
    Value table = val::kFalse;
    std::vector<std::pair<std::string, std::string>> command_line_options;
    std::string command_line_code;
    bool verbose = false;
    std::string data_dir;
};
thread_local OptionState STATE;

Value option_table() {
    if (STATE.table == val::kFalse) STATE.table = ht::make_table();
    return STATE.table;
}

struct MirrorFlag {
    std::string_view name;
    bool* flag;
};

// The options whose values hot code reads from a flag.
bool* mirror_flag(std::string_view name) {
    const MirrorFlag flags[] = {
        {"debug-skylines", &DEBUG_SKYLINES},
        {"relative-includes", &RELATIVE_INCLUDES},
        {"check-internal-types", &DO_INTERNAL_TYPE_CHECKING},
        {"music-strings-to-paths", &MUSIC_STRINGS_TO_PATHS},
        {"protected-scheme-parsing", &PARSE_PROTECT},
        {"strict-infinity-checking", &STRICT_INFINITY_CHECKING},
        {"debug-property-callbacks", &DEBUG_PROPERTY_CALLBACKS},
        {"profile-property-accesses", &PROFILE_PROPERTY_ACCESSES},
        {"debug-gc-assert-parsed-dead", &PARSED_OBJECTS_SHOULD_BE_DEAD},
        {"debug-page-breaking-scoring", &DEBUG_PAGE_BREAKING_SCORING},
    };
    for (const MirrorFlag& f : flags)
        if (f.name == name) return f.flag;
    return nullptr;
}

Value prop(std::string_view name) { return val::intern(name); }

bool is_set(Value symbol, std::string_view property) { return object_property(symbol, prop(property)) != val::kFalse; }

std::optional<Value> stored(Value symbol) { return ht::table_ref(option_table(), symbol, ht::Eq); }

std::string written(Value v) { return kestrun_scheme::printer::write_string(v); }

} // namespace

Value get_program_option(Value symbol) {
    auto v = stored(symbol);
    if (!v) return val::kFalse;
    if (!is_set(symbol, "program-option-accumulative?")) return *v;
    auto items = Value::list_to_vec(*v);
    if (!items) return val::kNil;
    std::reverse(items->begin(), items->end());
    return Value::list(items->data(), items->size());
}

Value get_program_option(std::string_view name) { return get_program_option(val::intern(name)); }

Check check_option_value(Value symbol, Value value) {
    Value type = object_property(symbol, prop("program-option-type"));
    if (Value::is_procedure(type)) {
        Value r = kestrun_scheme::eval::apply(type, &value, 1);
        if (r.failed()) return Check::error;
        if (val::single(r) != val::kFalse) return Check::accepted;
        warn::warning("ignoring option -d" + written(symbol) + "=\"" + written(value) + "\": value has wrong type");
        return Check::rejected;
    }
    if (Value::is_list(type)) {
        for (Value l = type; l.is_pair(); l = val::cdr(l))
            if (val::equal(val::car(l), value)) return Check::accepted;
        warn::warning("ignoring option -d" + written(symbol) + "=\"" + written(value) +
                      "\":\n  invalid value; possible values are " + written(type));
        return Check::rejected;
    }
    return Check::accepted;
}

void internal_set_option(Value symbol, Value value) {
    std::string_view name = val::is_symbol(symbol) ? val::symbol_name(symbol) : std::string_view{};
    if (bool* flag = mirror_flag(name)) {
        *flag = value == val::kTrue;
        value = Value::boolean(*flag);
    } else if (name == "warning-as-error") {
        warn::set_warning_as_error(value == val::kTrue);
        value = Value::boolean(value == val::kTrue);
    } else if (name == "datadir") {
        value = Value::str(STATE.data_dir);
    }
    ht::table_set(option_table(), symbol, value, ht::Eq);
}

void set_command_line_options(std::vector<std::pair<std::string, std::string>> options) {
    STATE.command_line_options = std::move(options);
}
const std::vector<std::pair<std::string, std::string>>& command_line_options() { return STATE.command_line_options; }
void set_command_line_code(std::string code) { STATE.command_line_code = std::move(code); }
const std::string& command_line_code() { return STATE.command_line_code; }
void set_verbose(bool on) { STATE.verbose = on; }
void set_data_dir(std::string dir) { STATE.data_dir = std::move(dir); }
const std::string& data_dir() { return STATE.data_dir; }

// ---- Scheme primitives ----

namespace {

bool absent(const Value* a, std::size_t n, std::size_t i) { return i >= n || a[i] == val::kUndefined; }

std::string usage_listing(const std::vector<std::string>& texts) {
    std::string out = "Options supported by `vd:set-option':\n\n";
    for (const auto& t : texts) out += t;
    out += '\n';
    return out;
}

Value p_option_usage(const Value* a, std::size_t n) {
    bool internal = !absent(a, n, 1) && a[1] != val::kFalse;
    Value* to_string = scm::module_variable("vd", "scm->string");
    bool has_to_string = to_string != nullptr && *to_string != val::kUndefined;
    std::vector<std::string> texts;
    const std::string pad(30, ' ');
    for (auto [key, value] : ht::as_table(option_table())->entries()) {
        if (is_set(key, "program-option-internal?") != internal) continue;
        if (object_property(key, prop("program-option-type")) == val::kFalse) continue;
        std::string value_text;
        if (has_to_string) {
            Value r = kestrun_scheme::eval::apply(*to_string, &value, 1);
            if (r.failed()) return err::Thrown{};
            value_text = kestrun_scheme::printer::display_string(val::single(r));
        } else {
            value_text = written(value);
        }
        std::string text = "  ";
        if (val::is_symbol(key)) text += val::symbol_name(key);
        text += " (" + value_text + ")";
        std::size_t width = kestrun_scheme::utf8::decode(text).size();
        if (width >= 26) text += "\n" + pad;
        else text.append(30 - width, ' ');
        Value doc = object_property(key, prop("program-option-documentation"));
        if (val::is_string(doc)) {
            for (char c : val::string_view_of(doc)) {
                text += c;
                if (c == '\n') text += pad;
            }
        }
        text += '\n';
        texts.push_back(std::move(text));
    }
    std::stable_sort(texts.begin(), texts.end());
    namespace port = kestrun_scheme::port;
    Value out = !absent(a, n, 0) && port::as_port(a[0]) != nullptr && port::as_port(a[0])->has_output()
                    ? a[0]
                    : port::current_output_port();
    if (!port::as_port(out)->write_str(usage_listing(texts))) return err::Thrown{};
    return val::kUnspecified;
}

Value p_add_option(const Value* a, std::size_t n) {
    if (!val::is_symbol(a[0])) return err::wrong_type_expecting("vd:add-option", 1, "symbol", a[0]);
    if (!val::is_string(a[2])) return err::wrong_type_expecting("vd:add-option", 3, "string", a[2]);
    Value type = kestrun_scheme::module::core_ref("boolean?");
    bool internal = false;
    bool accumulative = false;
    if (n >= 5) {
        for (std::size_t i = 3; i + 1 < n; i += 2) {
            if (!val::is_keyword(a[i])) continue;
            std::string_view k = val::symbol_name(val::keyword_symbol(a[i]));
            if (k == "type") type = a[i + 1];
            else if (k == "internal?") internal = a[i + 1] != val::kFalse;
            else if (k == "accumulative?") accumulative = a[i + 1] != val::kFalse;
        }
    }
    bool named_type = val::is_symbol(type) && (val::symbol_name(type) == "string" ||
                                               val::symbol_name(type) == "string-or-boolean" ||
                                               val::symbol_name(type) == "string-or-false");
    if (!named_type) {
        if (!Value::is_procedure(type) && !Value::is_list(type)) {
            warn::programming_error("invalid #:type argument");
            return val::kUnspecified;
        }
        if (Value::is_list(type) && val::symbol_name(a[0]) == "backend") {
            auto items = Value::list_to_vec(type);
            items->push_back(val::intern(global::PDF_BACKEND));
            type = Value::list(items->data(), items->size());
        }
    }
    set_object_property(a[0], prop("program-option-type"), type);
    if (internal) set_object_property(a[0], prop("program-option-internal?"), val::kTrue);
    if (accumulative) set_object_property(a[0], prop("program-option-accumulative?"), val::kTrue);
    internal_set_option(a[0], a[1]);
    set_object_property(a[0], prop("program-option-documentation"), a[2]);
    return val::kUnspecified;
}

Value p_set_option(const Value* a, std::size_t n) {
    if (!val::is_symbol(a[0])) return err::wrong_type_expecting("vd:set-option", 1, "symbol", a[0]);
    Value symbol = a[0];
    Value value = absent(a, n, 1) ? val::kTrue : a[1];
    std::string_view name = val::symbol_name(symbol);
    if (name.starts_with("no-")) {
        symbol = val::intern(name.substr(3));
        name = val::symbol_name(symbol);
        value = Value::boolean(value != val::kTrue);
    }
    if (is_set(symbol, "program-option-accumulative?")) {
        warn::warning("option " + std::string(name) + " is accumulative; use vd:append-to-option instead of vd:set-option");
        return val::kUnspecified;
    }
    if (!stored(symbol)) warn::warning("no such program option: " + std::string(name));
    switch (check_option_value(symbol, value)) {
    case Check::error: return err::Thrown{};
    case Check::rejected: return val::kUnspecified;
    case Check::accepted: internal_set_option(symbol, value); return val::kUnspecified;
    }
    return val::kUnspecified;
}

Value p_append_to_option(const Value* a, std::size_t) {
    if (!val::is_symbol(a[0])) return err::wrong_type_expecting("vd:append-to-option", 1, "symbol", a[0]);
    std::string name(val::symbol_name(a[0]));
    auto old = stored(a[0]);
    if (!old) {
        warn::warning("no such program option: " + name);
        return val::kUnspecified;
    }
    if (!is_set(a[0], "program-option-accumulative?"))
        warn::warning("option " + name + " is not accumulative; use vd:set-option instead of vd:add-to-option");
    switch (check_option_value(a[0], a[1])) {
    case Check::error: return err::Thrown{};
    case Check::rejected: return val::kUnspecified;
    case Check::accepted: ht::table_set(option_table(), a[0], val::cons(a[1], *old), ht::Eq); break;
    }
    return val::kUnspecified;
}

Value p_command_line_options(const Value*, std::size_t) {
    std::vector<Value> items;
    for (const auto& [name, value] : STATE.command_line_options)
        items.push_back(val::cons(val::intern(name), Value::str(value)));
    return Value::list(items.data(), items.size());
}

Value p_command_line_code(const Value*, std::size_t) { return Value::str(STATE.command_line_code); }

Value p_verbose_outputp(const Value*, std::size_t) { return Value::boolean(STATE.verbose); }

Value p_all_options(const Value*, std::size_t) {
    std::vector<Value> items;
    for (auto [key, value] : ht::as_table(option_table())->entries()) items.push_back(val::cons(key, value));
    return Value::list(items.data(), items.size());
}

Value p_reset_options(const Value* a, std::size_t) {
    for (Value l = a[0]; l.is_pair(); l = val::cdr(l)) {
        Value e = val::car(l);
        if (!e.is_pair()) return err::wrong_type_expecting("vd:reset-options", 0, "pair", e);
        internal_set_option(val::car(e), val::cdr(e));
    }
    return val::kUnspecified;
}

Value p_get_option(const Value* a, std::size_t) {
    if (!val::is_symbol(a[0])) return err::wrong_type_expecting("vd:get-option", 1, "symbol", a[0]);
    return get_program_option(a[0]);
}

} // namespace

void define_primitives() {
    using kestrun_scheme::module::defprim;
    defprim("vd:option-usage", 0, 2, false, p_option_usage);
    defprim("vd:add-option", 3, 0, true, p_add_option);
    defprim("vd:set-option", 1, 1, false, p_set_option);
    defprim("vd:append-to-option", 2, 0, false, p_append_to_option);
    defprim("vd:command-line-options", 0, 0, false, p_command_line_options);
    defprim("vd:command-line-code", 0, 0, false, p_command_line_code);
    defprim("vd:verbose-output?", 0, 0, false, p_verbose_outputp);
    defprim("vd:all-options", 0, 0, false, p_all_options);
    defprim("vd:reset-options", 1, 0, false, p_reset_options);
    defprim("vd:get-option", 1, 0, false, p_get_option);
}

} // namespace kestrun::program_option
