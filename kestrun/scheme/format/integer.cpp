// The integer directives of format: ~D ~B ~O ~X and ~R.

#include <cmath>
#include <limits>

#include "scheme/error.hpp"
#include "scheme/format.hpp"
#include "scheme/format/radix.hpp"
#include "scheme/format/words.hpp"
#include "scheme/number.hpp"
#include "scheme/number/text.hpp"
#include "scheme/utf8.hpp"

namespace kestrun_scheme::format {

using namespace value;

namespace {

bool is_integral_real(Value v) {
    if (v.type_code() != REAL) return false;
    double d = v.as<Real>()->value;
    return std::isfinite(d) && d == std::floor(d);
}

bool integer_like(Value v) { return number::is_exact_integer(v) || is_integral_real(v); }

// Numerals longer than this are refused rather than built.
constexpr std::uint64_t MAX_ROMAN = 10000000;

} // namespace

bool padded_integer(FormatState& s, Modifier m, Value arg, const std::vector<Value>& params, Value radix) {
    if (!integer_like(arg)) return format_error(s, "argument not an integer", {}), false;
    if (!radix.is_fixnum()) return error::wrong_type_no_subr("exact integer", radix), false;
    std::int64_t r = radix.fixnum_value();
    if (r < 2 || r > 36) return error::value_out_of_range(Value::fixnum(2), Value::fixnum(36), radix), false;
    std::string text;
    if (number::is_exact_integer(arg) || r == 10) text = *number::text::to_string_radix(arg, static_cast<unsigned>(r));
    else text = *radix::real_to_string(static_cast<unsigned>(r), arg);
    if (m == Modifier::None && params.empty()) return out_str(s, text);
    std::u32string chars = utf8::decode(text);
    std::int64_t len = static_cast<std::int64_t>(chars.size());

    std::optional<Value> mincol;
    if (!params.empty() && params[0] != kFalse) {
        auto v = param(s, params, 0, kFalse, "mincol");
        if (!v) return false;
        mincol = *v;
    }
    auto pad = param_to_char(params.size() > 1 && params[1] != kFalse ? params[1] : Value::fixnum(32));
    if (!pad) return false;
    auto comma = param_to_char(params.size() > 2 && params[2] != kFalse ? params[2] : Value::fixnum(44));
    if (!comma) return false;
    auto interval_v = param(s, params, 3, Value::fixnum(3), "commawidth");
    if (!interval_v) return false;

    auto sign = number::sign(arg);
    bool negative = sign && *sign < 0;
    bool colon = has_colon(m);
    bool at = has_at(m);

    if (mincol) {
        auto mc = param_to_int(*mincol);
        if (!mc) return false;
        std::int64_t printed = len + (at && !negative ? 1 : 0);
        if (colon) {
            auto w = param_to_int(*interval_v);
            if (!w) return false;
            if (*w == 0) return error::numerical_overflow("truncate-quotient"), false;
            printed += (negative ? len - 2 : len - 1) / *w;
        }
        if (*mc > printed && !out_fill(s, *mc - printed, *pad)) return false;
    }
    if (at && !negative && !out_char(s, '+')) return false;
    if (!colon) return out_str(s, text);
    auto w = param_to_int(*interval_v);
    if (!w) return false;
    if (*w == 0) return error::numerical_overflow("truncate-remainder"), false;
    std::int64_t start = len % *w;
    std::int64_t sign_offset = negative ? 1 : 0;
    if (!out_chars(s, std::u32string_view(chars).substr(0, static_cast<std::size_t>(start)))) return false;
    for (std::int64_t i = start; i < len; i += *w) {
        if (i > sign_offset && !out_char(s, *comma)) return false;
        std::int64_t end = std::min(i + *w, len);
        if (!out_chars(s, std::u32string_view(chars).substr(static_cast<std::size_t>(i), static_cast<std::size_t>(end - i))))
            return false;
    }
    return true;
}

namespace {

// The first word-table entry that the words of m would need: the value that
// a real argument is reported with.
std::uint64_t first_table_entry(const mpz_class& m) {
    mpz_class q = m;
    while (q != 0 && q % 1000 == 0) q /= 1000;
    unsigned g = static_cast<unsigned>(mpz_class(q % 1000).get_ui());
    if (g >= 100) return g / 100;
    if (g < 20) return g;
    return g / 10;
}

} // namespace

std::optional<std::string> english_number(FormatState& s, Value arg, bool ordinal) {
    if (number::is_exact_integer(arg)) {
        mpz_class n = number::to_mpz(arg);
        return ordinal ? words::ordinal(n) : words::cardinal(n);
    }
    if (!is_integral_real(arg)) {
        format_error(s, ordinal ? "only integers can be converted to English ordinals"
                                : "only integers can be converted to English cardinals",
                     {});
        return std::nullopt;
    }
    double d = arg.as<Real>()->value;
    if (d == 0) return std::string(ordinal ? "zeroth" : "zero");
    mpz_class m(std::fabs(d));
    std::uint64_t entry;
    if (ordinal && m < 100) entry = m < 20 ? m.get_ui() : m.get_ui() / 10;
    else if (ordinal) entry = first_table_entry(m - m % 100);
    else entry = first_table_entry(m);
    error::wrong_type_no_subr("exact integer", Value::real(static_cast<double>(entry)));
    return std::nullopt;
}

std::optional<std::string> roman_numeral(FormatState& s, Value arg, bool old_style) {
    if (!integer_like(arg)) {
        format_error(s, "only positive integers can be romanized", {});
        return std::nullopt;
    }
    number::Order o = number::compare("<", arg, Value::fixnum(1));
    if (o == number::Order::Failed) return std::nullopt;
    if (o == number::Order::Less) {
        format_error(s, "only positive integers can be romanized", {});
        return std::nullopt;
    }
    std::uint64_t n;
    if (arg.is_fixnum()) {
        n = static_cast<std::uint64_t>(arg.fixnum_value());
    } else if (arg.type_code() == REAL) {
        double d = arg.as<Real>()->value;
        n = d >= 18446744073709551615.0 ? std::numeric_limits<std::uint64_t>::max() : static_cast<std::uint64_t>(d);
    } else {
        error::wrong_type_no_subr("exact integer", arg);
        return std::nullopt;
    }
    if (n > MAX_ROMAN) {
        format_error(s, "number too large to romanize", {});
        return std::nullopt;
    }
    return old_style ? words::old_roman(n) : words::roman(n);
}

} // namespace kestrun_scheme::format
