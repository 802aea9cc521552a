#include "engraver/scm.hpp"

#include <limits>
#include <vector>

#include "engraver/general.hpp"
#include "scheme/error.hpp"
#include "scheme/module.hpp"
#include "scheme/number.hpp"
#include "scheme/prims/control.hpp"

namespace kestrun::scm {

namespace val = kestrun_scheme::value;
namespace mod = kestrun_scheme::module;

Value vd_fluid(std::string_view name) {
    Value m = mod::define_module(Value::list({val::intern("vd")}));
    Value var = mod::module_variable(m, val::intern(name));
    if (var == val::kFalse) return val::kFalse;
    auto* f = val::as_foreign<kestrun_scheme::prims::control::Fluid>(var.as<val::Variable>()->value);
    return f == nullptr ? val::kFalse : f->value;
}

Value* module_variable(std::string_view module_name, std::string_view name) {
    std::vector<Value> parts;
    for (const auto& piece : general::split(module_name, ' ')) parts.push_back(val::intern(piece));
    auto found = mod::find_registered(Value::list(parts.data(), parts.size()));
    if (!found) return nullptr;
    Value var = mod::module_variable(*found, val::intern(name));
    if (var.type_code() != val::VARIABLE) return nullptr;
    return &var.as<val::Variable>()->value;
}

Value vd_variable(VdVariable& cache, std::string_view name) {
    if (cache.slot == nullptr) cache.slot = module_variable("vd", name);
    return cache.slot == nullptr ? val::kUndefined : *cache.slot;
}

bool is_rational(Value v) {
    if (kestrun_scheme::number::is_exact(v)) return true;
    if (v.type_code() != val::REAL) return false;
    double d = v.as<val::Real>()->value;
    return d == std::numeric_limits<double>::infinity() || d == -std::numeric_limits<double>::infinity();
}

rational::Rational to_rational(Value v) {
    if (v.type_code() == val::REAL) return rational::Rational::infinity(v.as<val::Real>()->value > 0 ? 1 : -1);
    auto parts = kestrun_scheme::number::ratio_parts(v);
    if (!parts) return rational::Rational::undefined();
    return rational::Rational(parts->first, parts->second);
}

Value from_rational(const rational::Rational& r) {
    if (r.is_infinite())
        return Value::real(r.sign > 0 ? std::numeric_limits<double>::infinity() : -std::numeric_limits<double>::infinity());
    if (r.den == 0) return kestrun_scheme::error::numerical_overflow("divide");
    static_assert(sizeof(unsigned long) == sizeof(std::uint64_t));
    mpz_class n(static_cast<unsigned long>(r.num));
    if (r.sign < 0) n = -n;
    mpq_class q(n, mpz_class(static_cast<unsigned long>(r.den)));
    q.canonicalize();
    return kestrun_scheme::number::from_mpq(q);
}

} // namespace kestrun::scm
