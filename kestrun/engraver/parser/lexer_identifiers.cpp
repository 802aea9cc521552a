// The lexer's identifiers, scopes, embedded evaluation, note-name tables
// and sources.

#include <filesystem>

#include "engraver/book.hpp"
#include "engraver/context_def.hpp"
#include "engraver/duration.hpp"
#include "engraver/file_path.hpp"
#include "engraver/music_function.hpp"
#include "engraver/nested_property.hpp"
#include "engraver/output_def.hpp"
#include "engraver/parser.hpp"
#include "engraver/parser/lexer.hpp"
#include "engraver/parser/parse_scm.hpp"
#include "engraver/parser/tables.hpp"
#include "engraver/pitch.hpp"
#include "engraver/prob.hpp"
#include "engraver/program_option.hpp"
#include "engraver/scm.hpp"
#include "engraver/score.hpp"
#include "engraver/warn.hpp"
#include "scheme/error.hpp"
#include "scheme/eval.hpp"
#include "scheme/hashtable.hpp"
#include "scheme/module.hpp"
#include "scheme/number.hpp"

namespace kestrun::parser::lexer {

namespace val = kestrun_scheme::value;
namespace mod = kestrun_scheme::module;
namespace tok = kestrun::parser::tables;
using input::Input;
using input::SourceFile;

// ---- identifiers ----

std::optional<Value> VdLexer::lookup_identifier(std::string_view name) const {
    return lookup_identifier_symbol(val::intern(name));
}

std::optional<Value> VdLexer::lookup_identifier_symbol(Value symbol) const {
    for (Value s = scopes; s.is_pair(); s = val::cdr(s)) {
        Value var = mod::module_variable(val::car(s), symbol);
        if (var.type_code() == val::VARIABLE && var.as<val::Variable>()->value != val::kUndefined)
            return var.as<val::Variable>()->value;
    }
    return std::nullopt;
}

void VdLexer::set_identifier(Value path, Value value) {
    Value name = path;
    Value sub = val::kNil;
    if (val::is_string(path)) name = val::intern(val::string_view_of(path));
    else if (path.is_pair()) {
        name = val::car(path);
        sub = val::cdr(path);
    }
    if (!val::is_symbol(name)) {
        warn::programming_error("identifier is not a symbol");
        return;
    }
    if (keyword_code(val::symbol_name(name)) != 0)
        warn::warning("identifier name is a keyword: `" + std::string(val::symbol_name(name)) + "'");
    if (!scopes.is_pair()) return;
    Value scope = val::car(scopes);
    if (sub.is_pair()) {
        Value var = mod::module_variable(scope, name);
        Value old = var.type_code() == val::VARIABLE ? var.as<val::Variable>()->value : val::kUndefined;
        if (old == val::kUndefined) {
            value = nested_property::nested_create_alist(sub, value);
        } else {
            Value updated = nested_property::nested_property_alist(old, sub, value);
            if (updated.failed()) {
                kestrun_scheme::error::set_pending(val::kFalse, val::kNil);
                return;
            }
            value = updated;
        }
    }
    mod::module_define(scope, name, value);
}

void VdLexer::add_scope(Value module) {
    if (scopes.is_pair()) {
        Value current = mod::current_module();
        for (const auto& [symbol, variable] : mod::module_bindings(current)) {
            (void)variable;
            mod::module_export(current, symbol, symbol);
        }
    } else {
        start_module = mod::current_module();
    }
    for (Value s = scopes; s.is_pair(); s = val::cdr(s)) {
        Value i = mod::public_interface(val::car(s));
        mod::module_use(module, mod::as_module(i) != nullptr ? i : val::car(s));
    }
    scopes = val::cons(module, scopes);
    mod::set_current_module(module);
}

Value VdLexer::remove_scope() {
    if (!scopes.is_pair()) return val::kFalse;
    Value removed = val::car(scopes);
    scopes = val::cdr(scopes);
    mod::set_current_module(scopes.is_pair() ? val::car(scopes) : start_module);
    return removed;
}

std::optional<std::pair<std::uint16_t, Value>> VdLexer::try_special_identifiers(Value v) {
    if (kestrun_scheme::number::is_number(v)) return std::pair{tok::NUMBER_IDENTIFIER, v};
    if (v.is_pair() && val::car(v).is_pair()) {
        Value key = val::car(val::car(v));
        Value is_key = kestrun_scheme::eval::apply(KESTRUN_VD_VAR("key?"), &key, 1);
        if (is_key.failed()) kestrun_scheme::error::set_pending(val::kFalse, val::kNil);
        else if (is_key.truthy()) return std::pair{tok::LOOKUP_IDENTIFIER, v};
    }
    if (book::Book* b = book::as_book(v)) return std::pair{tok::BOOK_IDENTIFIER, b->clone_book()->self};
    if (context_def::ContextDef* d = context_def::as_context_def(v)) return std::pair{tok::SCM_IDENTIFIER, d->clone_def()->self};
    if (context_def::ContextMod* m = context_def::as_context_mod(v)) return std::pair{tok::SCM_IDENTIFIER, m->copy()->self};
    if (prob::Prob* m = prob::as_music(v)) {
        std::uint16_t code = m->is_mus_type("post-event") ? tok::EVENT_IDENTIFIER : tok::MUSIC_IDENTIFIER;
        return std::pair{code, m->clone_prob()};
    }
    if (duration::Duration* d = duration::as_duration(v)) return std::pair{tok::DURATION_IDENTIFIER, duration::Duration::to_value(*d)};
    if (pitch::Pitch* p = pitch::as_pitch(v)) return std::pair{tok::PITCH_IDENTIFIER, p->to_value()};
    if (output_def::OutputDef* d = output_def::as_output_def(v)) return std::pair{tok::SCM_IDENTIFIER, d->clone_def()->self};
    if (score::Score* s = score::as_score(v)) return std::pair{tok::SCM_IDENTIFIER, s->clone_score()->self};
    if (mod::as_module(v) != nullptr) return std::pair{tok::MODULE_IDENTIFIER, v};
    return std::nullopt;
}

std::pair<std::uint16_t, Value> VdLexer::scan_scm_id(Value v) {
    if (music_function::MusicFunction* f = music_function::as_music_function(v)) {
        Value sig = f->signature;
        std::uint16_t code = tok::SCM_FUNCTION;
        if (sig.is_pair()) {
            Value result = val::car(sig);
            if (result.is_pair()) result = val::car(result);
            if (result == KESTRUN_VD_VAR("vd:music?")) code = tok::MUSIC_FUNCTION;
            else if (result == KESTRUN_VD_VAR("vd:event?")) code = tok::EVENT_FUNCTION;
            else if (!Value::is_procedure(result)) warn::programming_error("Bad syntax function predicate");
        }
        push_extra_token(token_location, tok::EXPECT_NO_MORE_ARGS, val::kUnspecified);
        if (sig.is_pair()) {
            for (Value l = val::cdr(sig); l.is_pair(); l = val::cdr(l)) {
                Value arg = val::car(l);
                if (arg.is_pair()) {
                    push_extra_token(token_location, tok::EXPECT_SCM, val::car(arg));
                    push_extra_token(token_location, tok::EXPECT_OPTIONAL, val::cdr(arg));
                } else if (Value::is_procedure(arg)) {
                    push_extra_token(token_location, tok::EXPECT_SCM, arg);
                } else {
                    warn::programming_error("Function parameter without type-checking predicate");
                }
            }
        }
        return {code, v};
    }
    if (auto special = try_special_identifiers(v)) return *special;
    return {tok::SCM_IDENTIFIER, v};
}

// ---- embedded evaluation ----

Value VdLexer::eval_scm_token(Value form, const Input& location) {
    Input at = location;
    if (at.end <= at.start) at.end = at.start + 1;
    at.start += 1;
    if (at.end < at.start) at.end = at.start;
    if (form == val::kUndefined) {
        error_flags = 1;
        return val::kUnspecified;
    }
    return evaluate_embedded(form, at, ValuesPolicy::hash);
}

Value VdLexer::evaluate_embedded(Value form, const Input& location, ValuesPolicy policy) {
    if (as_parser(owner) == nullptr || form == val::kUndefined) {
        error_flags = 1;
        return val::kUnspecified;
    }
    parse_scm::Evaluated e = parse_scm::evaluate_embedded_scheme(form, location);
    if (!e.has_value) {
        error_flags = 1;
        return val::kUnspecified;
    }
    if (e.value.failed()) return e.value;
    Value result = e.value;
    Input origin = override_location ? *override_location : token_location;
    auto stamp = [&](Value v) {
        if (prob::Prob* m = prob::as_music(v)) {
            if (input::as_input(m->get_property(KESTRUN_SYM("origin"))) == nullptr) m->set_spot(origin);
        }
        return v;
    };
    if (policy != ValuesPolicy::none && result.type_code() == val::VALUES) {
        val::Values* vs = result.as<val::Values>();
        if (vs->count == 0) return val::kUnspecified;
        for (std::size_t i = vs->count; i-- > 1;) {
            Value item = stamp(vs->items[i]);
            if (policy == ValuesPolicy::dollar) {
                auto [code, value] = scan_scm_id(item);
                if (value != val::kUnspecified) push_extra_token(token_location, code, value);
            } else {
                push_extra_token(token_location, tok::SCM_IDENTIFIER, item);
            }
        }
        result = vs->items[0];
    } else if (result.type_code() == val::VALUES) {
        result = val::single(result);
    }
    return stamp(result);
}

// ---- note names ----

void VdLexer::push_pitch_names(Value alist) {
    for (Value s = pitch_name_stack; s.is_pair(); s = val::cdr(s)) {
        Value entry = val::car(s);
        if (entry.is_pair() && val::car(entry) == alist) {
            pitch_name_stack = val::cons(entry, pitch_name_stack);
            return;
        }
    }
    Value table = kestrun_scheme::hashtable::make_table();
    for (Value l = alist; l.is_pair(); l = val::cdr(l)) {
        Value entry = val::car(l);
        if (!entry.is_pair()) continue;
        if (!kestrun_scheme::hashtable::table_ref(table, val::car(entry), 0))
            kestrun_scheme::hashtable::table_set(table, val::car(entry), val::cdr(entry), 0);
    }
    pitch_name_stack = val::cons(val::cons(alist, table), pitch_name_stack);
}

Value VdLexer::pitch_table() const {
    if (!pitch_name_stack.is_pair()) return val::kFalse;
    return val::cdr(val::car(pitch_name_stack));
}

// ---- sources ----

namespace {

// An include of a file that includes itself ends here.
constexpr std::size_t MAX_INCLUDE_DEPTH = 100;

std::string directory_of(std::string_view path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return "";
    if (slash == 0) return "/";
    return std::string(path.substr(0, slash));
}

bool is_regular_file(const std::string& name) {
    std::error_code ec;
    return std::filesystem::exists(name, ec) && !std::filesystem::is_directory(name, ec);
}

} // namespace

void VdLexer::new_input(std::string_view name) {
    if (include_stack.size() >= MAX_INCLUDE_DEPTH) {
        lexer_error("includes nested too deeply: `" + std::string(name) + "'");
        return;
    }
    std::string dir = directory_of(main_input_name);
    if (program_option::get_program_option("relative-includes").truthy())
        dir = include_stack.empty() ? std::string() : directory_of(include_stack.back()->name);
    std::string file(name);
    if (file != "-") {
        if (!dir.empty() && !file.empty() && file.front() != '/') {
            std::string candidate = dir + "/" + file;
            if (is_regular_file(candidate)) file = candidate;
        }
        std::string found = file_path::find(file);
        if (found.empty()) {
            lexer_error("cannot find file: `" + std::string(name) + "'\n(search path: `" + (dir.empty() ? "" : dir + ":") +
                        file_path::to_string() + "')");
            return;
        }
        file = found;
    }
    SourceFile* src = SourceFile::open(file);
    warn::print_message(warn::LOG_DEBUG, {}, "[" + file, true);
    source_names.push_back(file);
    position_stack.push_back(0);
    include_stack.push_back(src);
}

void VdLexer::new_input_string(std::string_view name, std::string text, std::int64_t line_offset) {
    SourceFile* src = SourceFile::from_data(name, std::move(text));
    src->line_offset = line_offset;
    warn::print_message(warn::LOG_DEBUG, {}, "[" + std::string(name), true);
    source_names.emplace_back(name);
    position_stack.push_back(0);
    include_stack.push_back(src);
}

void VdLexer::start_main_input() {
    new_input(main_input_name);
    if (scopes.is_pair())
        mod::module_define(val::car(scopes), val::intern("input-file-name"), Value::str(main_input_name));
}

void VdLexer::close_source() {
    if (include_stack.empty()) return;
    include_stack.pop_back();
    position_stack.pop_back();
    warn::print_message(warn::LOG_DEBUG, {}, "]", false);
}

} // namespace kestrun::parser::lexer
