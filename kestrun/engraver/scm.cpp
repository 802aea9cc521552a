#include "engraver/scm.hpp"

#include <limits>
#include <vector>

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "engraver/general.hpp"
#include "scheme/error.hpp"
#include "scheme/module.hpp"
#include "scheme/number.hpp"
#include "scheme/prims/control.hpp"

namespace kestrun::scm {

namespace val = kestrun_scheme::value;
namespace mod = kestrun_scheme::module;
namespace err = kestrun_scheme::error;
namespace num = kestrun_scheme::number;

// ---- names and type errors ----

namespace {

// Every occurrence of from replaced by to, scanning left to right.
void replace_every(std::string& text, std::string_view from, std::string_view to) {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text.compare(i, from.size(), from) == 0) {
            out += to;
            i += from.size();
        } else {
            out += text[i++];
        }
    }
    text = std::move(out);
}

std::string unicode_lower(std::string_view text) {
    bool ascii = true;
    for (char c : text) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    std::string out;
    if (ascii) {
        for (char c : text) out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        return out;
    }
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    u.toLower(icu::Locale::getRoot());
    u.toUTF8String(out);
    return out;
}

bool ends_with(const std::string& text, std::string_view tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

} // namespace

std::string mangle_cxx_identifier(std::string_view identifier) {
    // The four characters are ASCII, so no byte of a multi-byte UTF-8
    // sequence can be mistaken for one of them.
    if (identifier.find_first_of("!-:?") != std::string_view::npos) return std::string(identifier);
    if (identifier.empty()) return {};
    std::string out = "vd:";
    if (identifier.substr(0, 3) == "vd_") out += identifier.substr(3);
    else out += unicode_lower(identifier);
    if (ends_with(out, "_p")) out.replace(out.size() - 2, 2, "?");
    else if (ends_with(out, "_x")) out.replace(out.size() - 2, 2, "!");
    replace_every(out, "_less?", "<?");
    replace_every(out, "_2_", "->");
    replace_every(out, "__", "::");
    for (char& c : out)
        if (c == '_') c = '-';
    return out;
}

bool assert_type(bool ok, std::string_view identifier, std::int64_t position, Value value, std::string_view expected) {
    if (!ok) err::wrong_type_expecting(mangle_cxx_identifier(identifier), position, expected, value);
    return ok;
}

Value wrong_type_named(std::string_view identifier, std::int64_t position, Value value, std::string_view expected) {
    return err::wrong_type_expecting(mangle_cxx_identifier(identifier), position, expected, value);
}

// ---- conversions ----

std::optional<std::int32_t> scm_to_int(Value v) {
    if (!num::is_exact_integer(v)) {
        err::wrong_type_expecting("", 0, "exact integer", v);
        return std::nullopt;
    }
    if (!v.is_fixnum() || v.fixnum_value() < std::numeric_limits<std::int32_t>::min() ||
        v.fixnum_value() > std::numeric_limits<std::int32_t>::max()) {
        err::out_of_range("", 0, v);
        return std::nullopt;
    }
    return static_cast<std::int32_t>(v.fixnum_value());
}

std::optional<double> scm_to_double(Value v) {
    std::optional<double> d = num::to_f64(v);
    if (!d) err::wrong_type_no_subr("real number", v);
    return d;
}

std::int64_t to_i64_or_zero(Value v) { return num::to_i64(v).value_or(0); }

bool is_rational(Value v) {
    if (num::is_exact(v)) return true;
    if (v.type_code() != val::REAL) return false;
    double d = v.as<val::Real>()->value;
    return d == std::numeric_limits<double>::infinity() || d == -std::numeric_limits<double>::infinity();
}

rational::Rational to_rational(Value v) {
    if (v.type_code() == val::REAL) return rational::Rational::infinity(v.as<val::Real>()->value > 0 ? 1 : -1);
    auto parts = num::ratio_parts(v);
    if (!parts) return rational::Rational::undefined();
    return rational::Rational(parts->first, parts->second);
}

Value from_rational(const rational::Rational& r) {
    if (r.is_infinite())
        return Value::real(r.sign > 0 ? std::numeric_limits<double>::infinity() : -std::numeric_limits<double>::infinity());
    if (r.den == 0) return err::numerical_overflow("divide");
    static_assert(sizeof(unsigned long) == sizeof(std::uint64_t));
    mpz_class n(static_cast<unsigned long>(r.num));
    if (r.sign < 0) n = -n;
    mpq_class q(n, mpz_class(static_cast<unsigned long>(r.den)));
    q.canonicalize();
    return num::from_mpq(q);
}

Value numerator_value(const rational::Rational& r) {
    mpz_class n(static_cast<unsigned long>(r.num));
    n *= static_cast<long>(r.sign);
    return num::from_mpz(n);
}

Value denominator_value(const rational::Rational& r) { return num::from_mpz(mpz_class(static_cast<unsigned long>(r.den))); }

// ---- lists ----

Value robust_list_ref(std::int32_t index, Value list) {
    Value at = list;
    for (std::int32_t i = index; i > 0; --i) {
        if (!at.is_pair()) return err::wrong_type("cdr", 1, at);
        if (!val::cdr(at).is_pair()) break;
        at = val::cdr(at);
    }
    if (!at.is_pair()) return err::wrong_type("car", 1, at);
    return val::car(at);
}

Slice int_list_to_slice(Value list) {
    Slice s;
    for (Value at = list; at.is_pair(); at = val::cdr(at)) {
        Value e = val::car(at);
        if (!num::is_number(e)) continue;
        std::int32_t n = low32(to_i64_or_zero(e));
        if (n < s.lower) s.lower = n;
        if (n > s.upper) s.upper = n;
    }
    return s;
}

// ---- modules ----

namespace {

Value vd_module_value() { return mod::define_module(Value::list({val::intern("vd")})); }

} // namespace

Value vd_fluid(std::string_view name) {
    Value var = mod::module_variable(vd_module_value(), val::intern(name));
    if (var.type_code() != val::VARIABLE) return val::kFalse;
    auto* f = val::as_foreign<kestrun_scheme::prims::control::Fluid>(var.as<val::Variable>()->value);
    return f == nullptr ? val::kFalse : f->value;
}

Value* module_variable(std::string_view module_name, std::string_view name) {
    std::vector<Value> parts;
    for (const auto& piece : general::split(module_name, ' ')) parts.push_back(val::intern(piece));
    Value m = mod::resolve_module(Value::list(parts.data(), parts.size()));
    // A module that cannot be resolved is no error here: the caller gets none.
    if (m.failed()) return nullptr;
    Value var = mod::module_variable(m, val::intern(name));
    if (var.type_code() != val::VARIABLE) return nullptr;
    return &var.as<val::Variable>()->value;
}

Value cached_module_variable(VariableSlot& slot, std::string_view module_name, std::string_view name) {
    if (slot.value != nullptr) return *slot.value;
    if (module_name == "vd") {
        Value var = mod::module_variable(vd_module_value(), val::intern(name));
        if (var.type_code() == val::VARIABLE) slot.value = &var.as<val::Variable>()->value;
    } else {
        slot.value = module_variable(module_name, name);
    }
    return slot.value == nullptr ? val::kUndefined : *slot.value;
}

Value cached_core_binding(CoreBindingSlot& slot, std::string_view name) {
    if (slot.value.failed()) slot.value = mod::core_ref(name);
    return slot.value;
}

} // namespace kestrun::scm
