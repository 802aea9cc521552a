#include "engraver/parser.hpp"

#include "engraver/file_name.hpp"
#include "engraver/file_path.hpp"
#include "engraver/global.hpp"
#include "engraver/parser/driver.hpp"
#include "engraver/parser/lexer.hpp"
#include "engraver/parser/parse_scm.hpp"
#include "engraver/parser/tables.hpp"
#include "engraver/program_option.hpp"
#include "engraver/scm.hpp"
#include "engraver/warn.hpp"
#include "scheme/error.hpp"
#include "scheme/module.hpp"
#include "scheme/number.hpp"
#include "scheme/printer.hpp"

namespace kestrun::parser {

namespace val = kestrun_scheme::value;
namespace err = kestrun_scheme::error;
namespace mod = kestrun_scheme::module;
using val::Value;

std::string output_name_for(std::string_view input_name) {
    if (!global::output_name().empty()) return file_name::FileName(global::output_name()).to_string();
    file_name::FileName f(input_name);
    f.root.clear();
    f.ext.clear();
    if (program_option::get_program_option("strip-output-dir") == val::kTrue) {
        f.dir.clear();
        f.is_absolute = false;
    }
    return f.to_string();
}

VdParser* as_parser(Value v) { return val::as_foreign<VdParser>(v); }

namespace {

// Makes the innermost scope the current module for the life of the object.
class InnermostScopeCurrent {
public:
    explicit InnermostScopeCurrent(const lexer::VdLexer& lx) : previous_(mod::current_module()) {
        if (lx.scopes.is_pair()) mod::set_current_module(val::car(lx.scopes));
    }
    ~InnermostScopeCurrent() { mod::set_current_module(previous_); }
    InnermostScopeCurrent(const InnermostScopeCurrent&) = delete;
    InnermostScopeCurrent& operator=(const InnermostScopeCurrent&) = delete;

private:
    Value previous_;
};

} // namespace

VdParser* VdParser::make() {
    Value v = val::make_foreign<VdParser>();
    VdParser* p = as_parser(v);
    p->self = v;
    p->lexer = lexer::VdLexer::make(v);
    return p;
}

RunResult VdParser::run(Value* handed_back) {
    // Music read from Scheme read inside music (and so on) stops here.
    thread_local int depth = 0;
    if (depth >= 50) {
        if (lexer != nullptr) lexer->token_location.non_fatal_error("input nested too deeply");
        error_flags = 1;
        return RunResult::abandoned;
    }
    struct Nesting {
        int& d;
        explicit Nesting(int& v) : d(v) { ++d; }
        ~Nesting() { --d; }
        Nesting(const Nesting&) = delete;
        Nesting& operator=(const Nesting&) = delete;
    } nesting(depth);
    Value* slot = parse_scm::vd_fluid_slot("%parser");
    Value saved = slot != nullptr ? *slot : val::kFalse;
    if (slot != nullptr) *slot = self;
    Value result = val::kUndefined;
    RunResult r = driver::parse(*this, result);
    if (slot != nullptr) *slot = saved;
    if (handed_back != nullptr) *handed_back = result;
    return r;
}

bool VdParser::parse_file(std::string_view file, std::string_view main_input_name, std::string_view output) {
    output_name = std::string(output);
    lexer->main_input_name = std::string(main_input_name);
    lexer->new_input(file);
    RunResult last = RunResult::accepted;
    {
        InnermostScopeCurrent scope(*lexer);
        while (lexer->has_source()) {
            last = run();
            if (last == RunResult::failed) break;
        }
    }
    error_flags |= static_cast<std::int32_t>(lexer->error_flags);
    while (lexer->scopes.is_pair()) lexer->remove_scope();
    lexer = nullptr;
    return last == RunResult::failed;
}

VdParser* VdParser::clone_parser(Value closure_list, Value location) const {
    Value v = val::make_foreign<VdParser>();
    VdParser* p = as_parser(v);
    p->self = v;
    p->default_duration = default_duration;
    p->default_tremolo_type = default_tremolo_type;
    p->output_name = output_name;
    p->closures = closure_list;
    if (lexer != nullptr) p->lexer = lexer::VdLexer::make_from(*lexer, v, location);
    return p;
}

bool VdParser::parse_string(std::string_view text) {
    lexer->main_input_name = "<string>";
    lexer->new_input_string("<string>", std::string(text));
    RunResult r;
    {
        InnermostScopeCurrent scope(*lexer);
        r = run();
    }
    error_flags |= static_cast<std::int32_t>(lexer->error_flags);
    return r == RunResult::failed;
}

void VdParser::include_string(std::string_view text) { lexer->new_input_string("<included string>", std::string(text)); }

Value VdParser::parse_string_expression(std::string_view text, std::string_view file_name, std::int64_t line) {
    lexer->main_input_name = std::string(file_name);
    lexer->new_input_string(file_name, std::string(text), line);
    lexer->push_extra_token(lexer->token_location, tables::EMBEDDED_VD, val::kUnspecified);
    Value result = val::kUndefined;
    RunResult r;
    {
        InnermostScopeCurrent scope(*lexer);
        r = run(&result);
    }
    error_flags |= static_cast<std::int32_t>(lexer->error_flags);
    if (r == RunResult::failed) return err::Thrown{};
    return result;
}

void VdParser::print(std::string& out, bool) const {
    if (lexer == nullptr) {
        out += "#<Vd_parser (no lexer yet) >";
        return;
    }
    out += "#<Vd_parser ";
    out += kestrun_scheme::printer::display_string(lexer->self);
    out += " >";
}

// ---- primitives ----

namespace {

const std::vector<std::string> INPUT_EXTENSIONS = {"vd", ""};

// The parser an optional argument names, else %parser; none with the
// wrong-type error pending.
VdParser* parser_arg(std::string_view subr, const Value* a, std::size_t n, std::size_t i, std::int64_t position) {
    Value v = scm::is_given(a, n, i) ? a[i] : scm::vd_fluid("%parser");
    VdParser* p = as_parser(v);
    if (p == nullptr) err::wrong_type_expecting(subr, position, "Vd_parser", v);
    return p;
}

// The parser's lexer; none with an error pending once its parse finished.
lexer::VdLexer* lexer_of(std::string_view subr, VdParser* p) {
    if (p->lexer == nullptr) {
        err::misc(subr, "parser has no lexer", {});
        return nullptr;
    }
    return p->lexer;
}

Value p_output_file_name_for_input_file_name(const Value* a, std::size_t) {
    if (!val::is_string(a[0]))
        return err::wrong_type_expecting("vd:output-file-name-for-input-file-name", 1, "string", a[0]);
    return Value::str(output_name_for(file_path::find_with_extensions(val::string_view_of(a[0]), INPUT_EXTENSIONS)));
}

Value p_parse_file(const Value* a, std::size_t) {
    if (!val::is_string(a[0])) return err::wrong_type_expecting("vd:parse-file", 1, "string", a[0]);
    std::string name(val::string_view_of(a[0]));
    std::string found = file_path::find_with_extensions(name, INPUT_EXTENSIONS);
    std::string out_name = output_name_for(found);
    std::string init = global::init_file_name().empty() ? std::string("init.vd") : global::init_file_name();
    std::string init_path = file_path::find(init);
    if (init_path.empty()) {
        warn::warning("cannot find init file: `" + init + "'");
        warn::warning("(search path: `" + file_path::to_string() + "')");
        warn::exit_process(2);
    }
    if (found.empty()) {
        warn::warning("cannot find file: `" + name + "'");
        err::set_pending(val::intern("vd-file-failed"), Value::list({Value::str(found)}));
        return err::Thrown{};
    }
    warn::print_message(warn::LOG_BASIC, {}, "Processing `" + found + "'\n", true);
    VdParser* parser = VdParser::make();
    warn::print_message(warn::LOG_INFO, {}, "Parsing...", true);
    bool aborted = parser->parse_file(init_path, found, out_name);
    if (aborted) return err::Thrown{};
    if (parser->error_flags != 0) {
        err::set_pending(val::intern("vd-file-failed"), Value::list({Value::str(found)}));
        return err::Thrown{};
    }
    return val::kUnspecified;
}

Value p_parse_init(const Value* a, std::size_t) {
    if (!val::is_string(a[0])) return err::wrong_type_expecting("vd:parse-init", 1, "string", a[0]);
    std::string found = file_path::find(val::string_view_of(a[0]));
    VdParser* parser = VdParser::make();
    if (parser->parse_file(found, "<impossible>", "")) return err::Thrown{};
    if (parser->error_flags == 0) return val::kUnspecified;
    err::set_pending(val::intern("vd-file-failed"), Value::list({Value::str(found)}));
    return err::Thrown{};
}

Value p_vd_parser_p(const Value* a, std::size_t) { return Value::boolean(as_parser(a[0]) != nullptr); }
Value p_vd_lexer_p(const Value* a, std::size_t) { return Value::boolean(lexer::as_lexer(a[0]) != nullptr); }

Value p_note_extra_source_file(const Value* a, std::size_t n) {
    if (!val::is_string(a[0])) return err::wrong_type_expecting("vd:note-extra-source-file", 1, "string", a[0]);
    VdParser* p = parser_arg("vd:note-extra-source-file", a, n, 1, 2);
    if (p == nullptr) return err::Thrown{};
    lexer::VdLexer* lx = lexer_of("vd:note-extra-source-file", p);
    if (lx == nullptr) return err::Thrown{};
    lx->source_names.emplace_back(val::string_view_of(a[0]));
    return val::kUnspecified;
}

Value p_parser_clone(const Value* a, std::size_t n) {
    VdParser* p = parser_arg("vd:parser-clone", nullptr, 0, 0, 0);
    if (p == nullptr) return err::Thrown{};
    Value closures = scm::is_given(a, n, 0) ? a[0] : val::kNil;
    if (!Value::is_list(closures)) return err::wrong_type_expecting("vd:parser-clone", 2, "list", closures);
    Value location = scm::is_given(a, n, 1) ? a[1] : val::kFalse;
    return p->clone_parser(closures, location)->self;
}

Value define_identifier(const Value* a, bool once) {
    const char* subr = once ? "vd:parser-define-once!" : "vd:parser-define!";
    VdParser* p = parser_arg(subr, nullptr, 0, 0, 0);
    if (p == nullptr) return err::Thrown{};
    if (!val::is_symbol(a[0])) return err::wrong_type_expecting(subr, 1, "symbol", a[0]);
    lexer::VdLexer* lx = lexer_of(subr, p);
    if (lx == nullptr) return err::Thrown{};
    if (once && lx->lookup_identifier_symbol(a[0])) return val::kUnspecified;
    lx->set_identifier(a[0], a[1]);
    return val::kUnspecified;
}

Value p_parser_define(const Value* a, std::size_t) { return define_identifier(a, false); }
Value p_parser_define_once(const Value* a, std::size_t) { return define_identifier(a, true); }

Value p_parser_lookup(const Value* a, std::size_t n) {
    VdParser* p = parser_arg("vd:parser-lookup", nullptr, 0, 0, 0);
    if (p == nullptr) return err::Thrown{};
    if (!val::is_symbol(a[0])) return err::wrong_type_expecting("vd:parser-lookup", 1, "symbol", a[0]);
    lexer::VdLexer* lx = lexer_of("vd:parser-lookup", p);
    if (lx == nullptr) return err::Thrown{};
    if (std::optional<Value> v = lx->lookup_identifier_symbol(a[0])) return *v;
    Value fallback = val::kNil;
    for (std::size_t i = 1; i + 1 < n; ++i)
        if (val::is_keyword(a[i]) && val::symbol_name(val::keyword_symbol(a[i])) == "default") fallback = a[i + 1];
    return fallback;
}

Value p_parser_append_to_include_path(const Value* a, std::size_t) {
    if (parser_arg("vd:parser-append-to-include-path", nullptr, 0, 0, 0) == nullptr) return err::Thrown{};
    if (!val::is_string(a[0])) return err::wrong_type_expecting("vd:parser-append-to-include-path", 1, "string", a[0]);
    file_path::append_search_dir(val::string_view_of(a[0]));
    return val::kUnspecified;
}

Value p_parser_parse_string(const Value* a, std::size_t) {
    VdParser* p = as_parser(a[0]);
    if (p == nullptr) return err::wrong_type_expecting("vd:parser-parse-string", 1, "Vd_parser", a[0]);
    if (!val::is_string(a[1])) return err::wrong_type_expecting("vd:parser-parse-string", 2, "string", a[1]);
    lexer::VdLexer* lx = lexer_of("vd:parser-parse-string", p);
    if (lx == nullptr) return err::Thrown{};
    if (lx->has_source()) {
        lx->token_location.non_fatal_error(
            "vd:parser-parse-string is only valid with a new parser.  Use vd:parser-include-string instead.");
        p->error_flags = 1;
        return val::kUnspecified;
    }
    if (p->parse_string(val::string_view_of(a[1]))) return err::Thrown{};
    return val::kUnspecified;
}

Value p_parse_string_expression(const Value* a, std::size_t n) {
    VdParser* p = as_parser(a[0]);
    if (p == nullptr) return err::wrong_type_expecting("vd:parse-string-expression", 1, "Vd_parser", a[0]);
    if (!val::is_string(a[1])) return err::wrong_type_expecting("vd:parse-string-expression", 2, "string", a[1]);
    std::string file = scm::is_given(a, n, 2) && val::is_string(a[2]) ? std::string(val::string_view_of(a[2])) : "<string>";
    std::int64_t line = 0;
    if (scm::is_given(a, n, 3) && kestrun_scheme::number::is_exact_integer(a[3]))
        line = kestrun_scheme::number::to_i64(a[3]).value_or(0);
    lexer::VdLexer* lx = lexer_of("vd:parse-string-expression", p);
    if (lx == nullptr) return err::Thrown{};
    if (lx->has_source()) {
        lx->token_location.non_fatal_error(
            "vd:parse-string-expression is only valid with a new parser.  Use vd:parser-include-string instead.");
        p->error_flags = 1;
        return val::kUnspecified;
    }
    return p->parse_string_expression(val::string_view_of(a[1]), file, line);
}

Value p_parser_include_string(const Value* a, std::size_t) {
    VdParser* p = parser_arg("vd:parser-include-string", nullptr, 0, 0, 0);
    if (p == nullptr) return err::Thrown{};
    if (!val::is_string(a[0])) return err::wrong_type_expecting("vd:parser-include-string", 1, "string", a[0]);
    if (lexer_of("vd:parser-include-string", p) == nullptr) return err::Thrown{};
    p->include_string(val::string_view_of(a[0]));
    return val::kUnspecified;
}

Value p_parser_set_note_names(const Value* a, std::size_t) {
    VdParser* p = parser_arg("vd:parser-set-note-names", nullptr, 0, 0, 0);
    if (p == nullptr) return err::Thrown{};
    lexer::VdLexer* lx = lexer_of("vd:parser-set-note-names", p);
    if (lx == nullptr) return err::Thrown{};
    if (!lx->is_note_state()) return val::kUnspecified;
    lx->pop_state();
    Value* names = scm::module_variable("vd", "pitchnames");
    if (names != nullptr) *names = a[0];
    else mod::module_define(mod::define_module(Value::list({val::intern("vd")})), val::intern("pitchnames"), a[0]);
    lx->push_note_state();
    return val::kUnspecified;
}

Value p_parser_output_name(const Value* a, std::size_t n) {
    VdParser* p = parser_arg("vd:parser-output-name", a, n, 0, 1);
    if (p == nullptr) return err::Thrown{};
    return Value::str(p->output_name);
}

Value p_parser_error(const Value* a, std::size_t n) {
    if (!val::is_string(a[0])) return err::wrong_type_expecting("vd:parser-error", 1, "string", a[0]);
    std::string_view message = val::string_view_of(a[0]);
    VdParser* p = as_parser(scm::vd_fluid("%parser"));
    if (scm::is_given(a, n, 1)) {
        if (input::Input* where = input::as_input(a[1])) {
            where->non_fatal_error(message);
            if (p != nullptr) p->error_flags = 1;
            return val::kUnspecified;
        }
    }
    if (p == nullptr) return err::misc("vd:parser-error", "~A", {a[0]});
    if (p->lexer != nullptr) p->lexer->token_location.non_fatal_error(message);
    else warn::non_fatal_error(message);
    p->error_flags = 1;
    return val::kUnspecified;
}

Value p_parser_clear_error(const Value* a, std::size_t n) {
    VdParser* p = parser_arg("vd:parser-clear-error", a, n, 0, 1);
    if (p == nullptr) return err::Thrown{};
    p->error_flags = 0;
    if (p->lexer != nullptr) p->lexer->error_flags = 0;
    return val::kUnspecified;
}

Value p_parser_has_error(const Value* a, std::size_t n) {
    VdParser* p = parser_arg("vd:parser-has-error?", a, n, 0, 1);
    if (p == nullptr) return err::Thrown{};
    return Value::boolean(p->error_flags != 0 || (p->lexer != nullptr && p->lexer->error_flags != 0));
}

Value p_source_files(const Value* a, std::size_t n) {
    VdParser* p = parser_arg("vd:source-files", a, n, 0, 1);
    if (p == nullptr) return err::Thrown{};
    if (p->lexer == nullptr) return val::kNil;
    std::vector<Value> names;
    for (const std::string& s : p->lexer->source_names) names.push_back(Value::str(s));
    return Value::list(names.data(), names.size());
}

} // namespace

void define_primitives() {
    using kestrun_scheme::module::defprim;
    defprim("vd:vd-parser?", 1, 0, false, p_vd_parser_p);
    defprim("vd:vd-lexer?", 1, 0, false, p_vd_lexer_p);
    defprim("vd:output-file-name-for-input-file-name", 1, 0, false, p_output_file_name_for_input_file_name);
    defprim("vd:parse-file", 1, 0, false, p_parse_file);
    defprim("vd:parse-init", 1, 0, false, p_parse_init);
    defprim("vd:note-extra-source-file", 1, 1, false, p_note_extra_source_file);
    defprim("vd:parser-clone", 0, 2, false, p_parser_clone);
    defprim("vd:parser-define!", 2, 0, false, p_parser_define);
    defprim("vd:parser-define-once!", 2, 0, false, p_parser_define_once);
    defprim("vd:parser-lookup", 1, 0, true, p_parser_lookup);
    defprim("vd:parser-append-to-include-path", 1, 0, false, p_parser_append_to_include_path);
    defprim("vd:parser-parse-string", 2, 0, false, p_parser_parse_string);
    defprim("vd:parse-string-expression", 2, 2, false, p_parse_string_expression);
    defprim("vd:parser-include-string", 1, 0, false, p_parser_include_string);
    defprim("vd:parser-set-note-names", 1, 0, false, p_parser_set_note_names);
    defprim("vd:parser-output-name", 0, 1, false, p_parser_output_name);
    defprim("vd:parser-error", 1, 1, false, p_parser_error);
    defprim("vd:parser-clear-error", 0, 1, false, p_parser_clear_error);
    defprim("vd:parser-has-error?", 0, 1, false, p_parser_has_error);
    defprim("vd:source-files", 0, 1, false, p_source_files);
}

} // namespace kestrun::parser
