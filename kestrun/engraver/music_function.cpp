#include "engraver/music_function.hpp"

#include <vector>

#include "engraver/input.hpp"
#include "engraver/prob.hpp"
#include "engraver/scm.hpp"
#include "scheme/error.hpp"
#include "scheme/eval.hpp"
#include "scheme/module.hpp"
#include "scheme/printer.hpp"

namespace kestrun::music_function {

namespace val = kestrun_scheme::value;
namespace err = kestrun_scheme::error;
namespace ev = kestrun_scheme::eval;

namespace {

// The default of an optional type (predicate . default): music is copied
// afresh for every call and carries the call's location.
Value default_value(Value type, const input::Input* where) {
    Value d = val::cdr(type);
    const prob::Prob* m = prob::as_music(d);
    if (m == nullptr) return d;
    Value copy = m->clone_prob();
    if (where != nullptr) prob::as_music(copy)->set_spot(*where);
    return copy;
}

} // namespace

Value MusicFunction::call(const Value* args, std::size_t n) {
    const input::Input* where = input::as_input(scm::vd_fluid("%location"));
    if (!signature.is_pair()) return err::wrong_type("car", 1, signature);
    const Value result_type = val::car(signature);
    Value types = val::cdr(signature);
    std::vector<Value> collected;
    std::size_t i = 0;
    while (types.is_pair() && i < n) {
        Value type = val::car(types);
        if (!type.is_pair()) {
            Value ok = ev::apply(type, &args[i], 1);
            if (ok.failed()) return ok;
            if (ok == val::kFalse) {
                // A mismatch is reported and the call gives up quietly, so
                // that parsing can go on.
                Value report[3] = {Value::integer(static_cast<std::int64_t>(collected.size()) + 1), type, args[i]};
                Value r = ev::apply(KESTRUN_MODULE_VAR("vd vd-syntax-constructors", "argument-error"), report, 3);
                if (r.failed()) return r;
                if (result_type.is_pair() && prob::as_music(val::cdr(result_type)) != nullptr)
                    return default_value(result_type, where);
                return val::kFalse;
            }
            collected.push_back(args[i++]);
            types = val::cdr(types);
            continue;
        }
        Value ok = ev::apply(val::car(type), &args[i], 1);
        if (ok.failed()) return ok;
        if (ok != val::kFalse) {
            collected.push_back(args[i++]);
            types = val::cdr(types);
            continue;
        }
        // \default passes the unspecified value, which is used up here.
        if (args[i] == val::kUnspecified) ++i;
        for (; types.is_pair() && val::car(types).is_pair(); types = val::cdr(types))
            collected.push_back(default_value(val::car(types), where));
    }
    for (; types.is_pair(); types = val::cdr(types)) {
        if (!val::car(types).is_pair()) return err::wrong_num_args(self);
        collected.push_back(default_value(val::car(types), where));
    }
    if (i < n) return err::wrong_num_args(self);

    Value result = ev::apply(function, collected.data(), collected.size());
    if (result.failed()) return result;
    Value predicate = result_type.is_pair() ? val::car(result_type) : result_type;
    Value ok = ev::apply(predicate, &result, 1);
    if (ok.failed()) return ok;
    if (ok == val::kFalse) {
        Value report[2] = {self, result};
        return ev::apply(KESTRUN_MODULE_VAR("vd vd-syntax-constructors", "music-function-call-error"), report, 2);
    }
    if (prob::Prob* m = prob::as_music(result); m != nullptr && where != nullptr) m->set_spot(*where);
    return result;
}

void MusicFunction::print(std::string& out, bool) const {
    out += "#<Music function ";
    kestrun_scheme::printer::print(function, out, true);
    out += '>';
}

std::optional<Value> MusicFunction::apply(Value, const Value* args, std::size_t n) { return call(args, n); }

MusicFunction* as_music_function(Value v) { return val::as_foreign<MusicFunction>(v); }

// ---- Scheme primitives ----

namespace {

Value f_music_functionp(const Value* a, std::size_t) { return Value::boolean(as_music_function(a[0]) != nullptr); }

Value f_music_function_extract(const Value* a, std::size_t) {
    MusicFunction* f = as_music_function(a[0]);
    if (!scm::assert_type(f != nullptr, "vd_music_function_extract", 1, a[0], "Music_function")) return err::Thrown{};
    return f->function;
}

Value f_music_function_signature(const Value* a, std::size_t) {
    MusicFunction* f = as_music_function(a[0]);
    if (!scm::assert_type(f != nullptr, "vd_music_function_signature", 1, a[0], "Music_function"))
        return err::Thrown{};
    return f->signature;
}

Value f_make_music_function(const Value* a, std::size_t) {
    constexpr std::string_view id = "vd_make_music_function";
    if (!scm::assert_type(Value::is_list(a[0]), id, 1, a[0], "list")) return err::Thrown{};
    if (!scm::assert_type(Value::is_procedure(a[1]), id, 2, a[1], "procedure")) return err::Thrown{};
    std::int64_t index = 0;
    for (Value l = a[0]; l.is_pair(); l = val::cdr(l), ++index) {
        Value type = val::car(l);
        Value predicate = type.is_pair() ? val::car(type) : type;
        if (!Value::is_procedure(predicate))
            return err::wrong_type_expecting("music-function", index, "music function predicate", type);
    }
    Value v = val::make_foreign<MusicFunction>(a[0], a[1]);
    as_music_function(v)->self = v;
    return v;
}

} // namespace

void register_primitives() {
    using kestrun_scheme::module::defprim;
    defprim("vd:music-function?", 1, 0, false, f_music_functionp);
    defprim("vd:music-function-extract", 1, 0, false, f_music_function_extract);
    defprim("vd:music-function-signature", 1, 0, false, f_music_function_signature);
    defprim("vd:make-music-function", 2, 0, false, f_make_music_function);
}

} // namespace kestrun::music_function
