#include "engraver/vd_module.hpp"

#include "engraver/scm.hpp"
#include "engraver/warn.hpp"
#include "scheme/error.hpp"
#include "scheme/module.hpp"

namespace kestrun::vd_module {

namespace val = kestrun_scheme::value;
namespace mod = kestrun_scheme::module;
namespace err = kestrun_scheme::error;

namespace {

// A module's public interface when it has one, else the module itself.
Value interface_or_self(Value m) {
    Value i = mod::public_interface(m);
    return mod::as_module(i) != nullptr ? i : m;
}

} // namespace

Value make_module() {
    Value m = mod::make_module(val::kNil, KESTRUN_SYM("directory"));
    mod::as_module(m)->public_interface = m;
    mod::module_use(m, interface_or_self(mod::core_module()));
    mod::module_use(m, interface_or_self(mod::define_module(Value::list({KESTRUN_SYM("vd")}))));
    return m;
}

void module_copy(Value destination, Value source) {
    for (const auto& [symbol, variable] : mod::module_bindings(source)) {
        Value v = variable.as<val::Variable>()->value;
        if (v != val::kUndefined) mod::module_define(destination, symbol, v);
    }
}

Value module_to_alist(Value module) {
    Value out = val::kNil;
    for (const auto& [symbol, variable] : mod::module_bindings(module)) {
        Value v = variable.as<val::Variable>()->value;
        if (v == val::kUndefined) {
            warn::programming_error("unbound variable in module");
            continue;
        }
        out = val::cons(val::cons(symbol, v), out);
    }
    return out;
}

// ---- Scheme primitives ----

namespace {

Value v_module_copy(const Value* a, std::size_t) {
    constexpr std::string_view id = "vd_module_copy";
    if (!scm::assert_type(mod::as_module(a[1]) != nullptr, id, 2, a[1], "module")) return err::Thrown{};
    if (!scm::assert_type(mod::as_module(a[0]) != nullptr, id, 1, a[0], "module")) return err::Thrown{};
    module_copy(a[0], a[1]);
    return val::kUnspecified;
}

Value v_modules_lookup(const Value* a, std::size_t n) {
    for (Value l = a[0]; l.is_pair(); l = val::cdr(l)) {
        Value m = val::car(l);
        if (mod::as_module(m) == nullptr) return err::wrong_type("module-variable", 1, m);
        Value var = mod::module_variable(m, a[1]);
        if (var.type_code() == val::VARIABLE && var.as<val::Variable>()->value != val::kUndefined)
            return var.as<val::Variable>()->value;
    }
    return scm::is_given(a, n, 2) ? a[2] : val::kFalse;
}

Value v_module_to_alist(const Value* a, std::size_t) {
    if (!scm::assert_type(mod::as_module(a[0]) != nullptr, "vd_module_2_alist", 1, a[0], "module")) return err::Thrown{};
    return module_to_alist(a[0]);
}

} // namespace

void register_primitives() {
    mod::defprim("vd:module-copy", 2, 0, false, v_module_copy);
    mod::defprim("vd:modules-lookup", 2, 1, false, v_modules_lookup);
    mod::defprim("vd:module->alist", 1, 0, false, v_module_to_alist);
}

} // namespace kestrun::vd_module
