// The floating-point directives of format (~F ~E ~G ~$ ~I), their decimal
// digit buffer, and the localized number directive ~H.

#include <cmath>

#include <unicode/uchar.h>

#include "scheme/error.hpp"
#include "scheme/format.hpp"
#include "scheme/number.hpp"
#include "scheme/number/text.hpp"
#include "scheme/utf8.hpp"

namespace kestrun_scheme::format {

using namespace value;

namespace {

using Opt = std::optional<std::int64_t>;

// ---- the number buffer ----

bool shift_digits_left(FormatState& s, std::int64_t n) {
    NumberBuffer& b = s.number;
    if (n > b.count) {
        format_error(s, "internal error in format:fn-shiftleft (~d,~d)", {Value::integer(n), Value::integer(b.count)});
        return false;
    }
    for (std::int64_t i = 0; i < b.count - n; ++i) b.digits[i] = b.digits[i + n];
    b.count -= n;
    return true;
}

bool zero_fill(FormatState& s, bool left, std::int64_t n) {
    NumberBuffer& b = s.number;
    if (b.count + n > NumberBuffer::MAX_DIGITS) {
        format_error(s, "number is too long to format (enlarge format:fn-max)", {});
        return false;
    }
    if (left) {
        for (std::int64_t i = b.count - 1; i >= 0; --i) b.digits[i + n] = b.digits[i];
        for (std::int64_t i = 0; i < n; ++i) b.digits[i] = '0';
    } else {
        for (std::int64_t i = 0; i < n; ++i) b.digits[b.count + i] = '0';
    }
    b.count += n;
    return true;
}

void round_digits(FormatState& s, std::int64_t d) {
    NumberBuffer& b = s.number;
    std::int64_t a = d + b.point;
    char32_t carry = 5;
    for (std::int64_t i = a; i >= 0; --i) {
        char32_t v = b.digits[i] + carry;
        if (v > '9') {
            b.digits[i] = v - 10;
            carry = 1;
        } else {
            b.digits[i] = v;
            carry = 0;
            break;
        }
    }
    b.count = a;
    if (carry != 0) {
        for (std::int64_t i = a; i > 0; --i) b.digits[i] = b.digits[i - 1];
        b.digits[0] = '1';
        b.count = a + 1;
        ++b.point;
    }
}

bool strip_zeros(FormatState& s) {
    NumberBuffer& b = s.number;
    if (b.count >= NumberBuffer::MAX_DIGITS) {
        error::out_of_range("string-set!", 2, Value::integer(NumberBuffer::MAX_DIGITS));
        return false;
    }
    b.digits[b.count] = '0';
    std::int64_t i = b.count;
    while (i > b.point && b.digits[i] == '0') --i;
    b.count = i + 1;
    return true;
}

std::int64_t count_leading_zeros(const NumberBuffer& b) {
    std::int64_t i = 0;
    while (i < b.count && b.digits[i] == '0') ++i;
    return i == b.count ? 0 : i;
}

bool set_exponent(FormatState& s, std::int64_t value) {
    NumberBuffer& b = s.number;
    b.exponent_count = 0;
    b.exponent_positive = value >= 0;
    std::string digits = std::to_string(value);
    for (char c : digits) {
        if (c == '-') continue;
        if (b.exponent_count == NumberBuffer::MAX_EXPONENT_DIGITS) {
            error::out_of_range("string-set!", 2, Value::integer(NumberBuffer::MAX_EXPONENT_DIGITS));
            return false;
        }
        b.exponent[b.exponent_count++] = static_cast<char32_t>(c);
    }
    return true;
}

std::int64_t exponent_value(const NumberBuffer& b) {
    std::int64_t v = 0;
    for (std::int64_t i = 0; i < b.exponent_count; ++i) v = v * 10 + (static_cast<std::int64_t>(b.exponent[i]) - '0');
    return b.exponent_positive ? v : -v;
}

bool is_float_digit(char32_t c) { return (c >= '0' && c <= '9') || (c >= 0x80 && u_isdigit(static_cast<UChar32>(c))); }

bool load_number(FormatState& s, Value v, bool fixed, std::int64_t scale) {
    std::u32string text;
    if (is_string(v)) {
        text = utf8::decode(string_view_of(v));
    } else {
        Value x = number::exact_to_inexact(v);
        if (x.failed()) return false;
        text = utf8::decode(*number::text::to_string_radix(x, 10));
    }
    NumberBuffer& b = s.number;
    b.positive = true;
    b.exponent_positive = true;
    b.count = 0;
    b.exponent_count = 0;
    bool mantissa = true;
    bool all_zero = true;
    std::int64_t lz = 0;
    std::optional<std::int64_t> point;
    for (char32_t c : text) {
        if (is_float_digit(c)) {
            if (mantissa) {
                if (c == '0' && all_zero) ++lz;
                else if (c != '0') all_zero = false;
                if (b.count == NumberBuffer::MAX_DIGITS)
                    return error::out_of_range("string-set!", 2, Value::integer(NumberBuffer::MAX_DIGITS)), false;
                b.digits[b.count++] = c;
            } else {
                if (b.exponent_count == NumberBuffer::MAX_EXPONENT_DIGITS)
                    return error::out_of_range("string-set!", 2, Value::integer(NumberBuffer::MAX_EXPONENT_DIGITS)), false;
                b.exponent[b.exponent_count++] = c;
            }
        } else if (c == '+' || c == '-') {
            (mantissa ? b.positive : b.exponent_positive) = c == '+';
        } else if (c == '.') {
            point = b.count;
        } else if (c == 'e' || c == 'E') {
            mantissa = false;
        } else if ((c >= 9 && c <= 13) || c == ' ' || c == '#' || c == 'd' ||
                   (c >= 0x80 && u_isUWhiteSpace(static_cast<UChar32>(c)))) {
            continue;
        } else {
            format_error(s, "illegal character `~c' in number->string", {Value::character(c)});
            return false;
        }
    }
    b.point = point.value_or(b.count);
    if (all_zero) {
        if (b.count == 0) b.digits[0] = '0';
        b.point = 0;
        b.count = 1;
        lz = 0;
    }
    if (fixed) {
        if (lz > 0 && b.point > 0) {
            if (lz < b.point) {
                if (!shift_digits_left(s, lz)) return false;
                b.point -= lz;
                lz = 0;
            } else {
                if (!shift_digits_left(s, b.point)) return false;
                lz -= b.point;
                b.point = 0;
            }
        }
        if (b.exponent_count > 0 || scale != 0) {
            std::int64_t shift = scale + exponent_value(b);
            if (all_zero) return true;
            std::int64_t p = b.point + shift;
            if (p > b.count) {
                if (!zero_fill(s, false, p - b.count)) return false;
                b.point = p;
            } else if (p < 0) {
                if (!zero_fill(s, true, -p)) return false;
                b.point = 0;
            } else if (lz > 0) {
                if (shift < lz) {
                    if (!shift_digits_left(s, shift)) return false;
                } else {
                    if (!shift_digits_left(s, lz)) return false;
                    b.point = shift - lz;
                }
            } else {
                b.point = p;
            }
        }
        return true;
    }
    std::int64_t e;
    if (lz > 0) {
        if (!shift_digits_left(s, lz)) return false;
        e = lz - b.point + 1;
        b.point = 1;
    } else if (b.point == 0) {
        b.point = 1;
        e = 1;
    } else {
        e = 0;
    }
    if (!set_exponent(s, b.point - scale + exponent_value(b) - e)) return false;
    if (all_zero) {
        if (!set_exponent(s, 0)) return false;
        b.point = 1;
    } else if (scale < 0) {
        if (!zero_fill(s, true, -scale)) return false;
        b.point = 0;
    } else if (scale > b.point) {
        if (!zero_fill(s, false, scale - b.point)) return false;
        b.point = scale;
    } else {
        b.point = scale;
    }
    return true;
}

bool write_number(FormatState& s, Modifier m, bool leading_zero) {
    const NumberBuffer& b = s.number;
    std::u32string out;
    if (!b.positive) out += '-';
    else if (m == Modifier::At) out += '+';
    if (b.point == 0) {
        if (leading_zero) out += '0';
    } else {
        out.append(b.digits, static_cast<std::size_t>(b.point));
    }
    out += '.';
    if (b.count > b.point) out.append(b.digits + b.point, static_cast<std::size_t>(b.count - b.point));
    return out_chars(s, out);
}

bool write_exponent(FormatState& s, Opt width, std::optional<Value> char_code) {
    char32_t c = 'E';
    if (char_code) {
        auto ch = param_to_char(*char_code);
        if (!ch) return false;
        c = *ch;
    }
    const NumberBuffer& b = s.number;
    std::u32string out;
    out += c;
    out += b.exponent_positive ? '+' : '-';
    if (width && *width > b.exponent_count) out.append(static_cast<std::size_t>(*width - b.exponent_count), '0');
    out.append(b.exponent, static_cast<std::size_t>(b.exponent_count));
    return out_chars(s, out);
}

bool write_inf_nan(FormatState& s, Value v, Opt width, Opt digits, Opt exp_width, std::optional<Value> overflow,
                   std::optional<Value> pad_code) {
    std::string text = *number::text::to_string_radix(v, 10);
    std::int64_t len = static_cast<std::int64_t>(text.size());
    std::size_t dot = text.find('.');
    std::int64_t r = (dot == std::string::npos ? 0 : static_cast<std::int64_t>(dot)) + 1 + digits.value_or(0) +
                     (exp_width ? *exp_width + 2 : 0);
    if (width && overflow && *width < len) {
        auto oc = param_to_char(*overflow);
        if (!oc) return false;
        return out_fill(s, *width, *oc);
    }
    std::int64_t left = width ? std::max<std::int64_t>(0, *width - std::max(len, r)) : 0;
    std::int64_t right = width ? std::max<std::int64_t>(0, *width - len - left) : 0;
    auto pad = param_to_char(pad_code.value_or(Value::fixnum(32)));
    if (!pad) return false;
    return out_fill(s, left, *pad) && out_str(s, text) && out_fill(s, right, *pad);
}

// ---- parameters ----

struct Params {
    std::vector<std::optional<Value>> given;
    std::optional<Value> at(std::size_t i) const { return i < given.size() ? given[i] : std::nullopt; }
    Opt num(std::size_t i) const {
        auto v = at(i);
        return v ? Opt(v->fixnum_value()) : std::nullopt;
    }
};

// The given parameters, each checked: named ones must not be negative, all
// must be fixnums.
std::optional<Params> checked_params(FormatState& s, const std::vector<Value>& params,
                                     std::initializer_list<const char*> names, bool need_fixnums) {
    Params out;
    std::size_t i = 0;
    for (const char* name : names) {
        if (i < params.size() && params[i] != kFalse) {
            if (name != nullptr && need_fixnums && !param(s, params, i, kFalse, name)) return std::nullopt;
            if (!params[i].is_fixnum() && (need_fixnums || i < 3)) {
                error::wrong_type_no_subr("exact integer", params[i]);
                return std::nullopt;
            }
            out.given.push_back(params[i]);
        } else {
            out.given.push_back(std::nullopt);
        }
        ++i;
    }
    return out;
}

bool number_or_string(Value v) { return number::is_number(v) || is_string(v); }

// Infinity test: 1 for an infinity or not-a-number, 0 otherwise, -1 for a complex argument.
int infinite(Value v) {
    if (v.type_code() == COMPLEX) return error::wrong_type("inf?", 1, v), -1;
    if (v.type_code() == REAL && !std::isfinite(v.as<Real>()->value)) return 1;
    return 0;
}

std::int64_t sign_term(const FormatState& s, Modifier m) { return !s.number.positive || m == Modifier::At ? 1 : 0; }

bool round_or_fill(FormatState& s, std::int64_t d) {
    std::int64_t frac = s.number.count - s.number.point;
    if (d < frac) {
        round_digits(s, d);
        return true;
    }
    return zero_fill(s, false, d - frac);
}

bool overflow_fill(FormatState& s, std::int64_t w, Value code) {
    auto c = param_to_char(code);
    return c && out_fill(s, w, *c);
}

bool pad_fill(FormatState& s, std::int64_t n, std::optional<Value> code) {
    auto c = param_to_char(code.value_or(Value::fixnum(32)));
    return c && out_fill(s, n, *c);
}

} // namespace

bool fixed_float(FormatState& s, Modifier m, Value arg, const std::vector<Value>& params) {
    if (!number_or_string(arg)) return format_error(s, "argument is not a number or a number string", {}), false;
    auto p = checked_params(s, params, {"width", "digits", nullptr, nullptr, nullptr}, true);
    if (!p) return false;
    Opt w = p->num(0), d = p->num(1);
    std::int64_t scale = p->num(2).value_or(0);
    auto overflow = p->at(3), pad = p->at(4);
    int inf = infinite(arg);
    if (inf < 0) return false;
    if (inf > 0) return write_inf_nan(s, arg, w, d, std::nullopt, overflow, pad);
    if (!load_number(s, arg, true, scale)) return false;
    NumberBuffer& b = s.number;
    if (d) {
        if (!round_or_fill(s, *d)) return false;
        if (!w) return write_number(s, m, true);
        std::int64_t numlen = b.count + 1 + sign_term(s, m) + (b.point == 0 && *w > *d + 1 ? 1 : 0);
        if (numlen < *w && !pad_fill(s, *w - numlen, pad)) return false;
        if (overflow && numlen > *w) return overflow_fill(s, *w, *overflow);
        return write_number(s, m, *w > *d + 1);
    }
    if (!strip_zeros(s)) return false;
    if (!w) return write_number(s, m, true);
    std::int64_t numlen = b.count + 1 + sign_term(s, m) + (b.point == 0 ? 1 : 0);
    if (numlen < *w) {
        if (!pad_fill(s, *w - numlen, pad)) return false;
    } else if (numlen > *w) {
        std::int64_t point_index = numlen - (b.count - b.point);
        if (point_index > *w) {
            if (overflow) return overflow_fill(s, *w, *overflow);
        } else {
            round_digits(s, *w - point_index);
        }
    }
    return write_number(s, m, true);
}

bool exponential_float(FormatState& s, Modifier m, Value arg, const std::vector<Value>& params) {
    if (!number_or_string(arg)) return format_error(s, "argument is not a number", {}), false;
    auto p = checked_params(s, params, {"width", "digits", "exponent digits", nullptr, nullptr, nullptr, nullptr}, true);
    if (!p) return false;
    Opt w = p->num(0), d = p->num(1), ed = p->num(2);
    std::int64_t scale = p->num(3).value_or(1);
    auto overflow = p->at(4), pad = p->at(5), exp_char = p->at(6);
    int inf = infinite(arg);
    if (inf < 0) return false;
    if (inf > 0) return write_inf_nan(s, arg, w, d, ed, overflow, pad);
    NumberBuffer& b = s.number;
    auto exp_width = [&]() { return ed ? std::max(*ed, b.exponent_count) : b.exponent_count; };
    auto exp_overflows = [&]() { return ed && overflow && b.exponent_count > *ed; };
    if (d) {
        std::int64_t dd = scale > 0 && scale < *d + 2 ? *d - scale + 1 : scale >= *d + 2 ? 0 : *d;
        if (!load_number(s, arg, false, scale)) return false;
        if (!round_or_fill(s, dd)) return false;
        if (!w) return write_number(s, m, true) && write_exponent(s, ed, exp_char);
        if (exp_overflows()) return overflow_fill(s, *w, *overflow);
        std::int64_t numlen = b.count + 3 + sign_term(s, m) + (b.point == 0 && *w > dd + 1 ? 1 : 0) + exp_width();
        if (numlen < *w && !pad_fill(s, *w - numlen, pad)) return false;
        if (overflow && numlen > *w) return overflow_fill(s, *w, *overflow);
        return write_number(s, m, *w > numlen - 1) && write_exponent(s, ed, exp_char);
    }
    if (!load_number(s, arg, false, scale) || !strip_zeros(s)) return false;
    if (!w) return write_number(s, m, true) && write_exponent(s, ed, exp_char);
    if (exp_overflows()) return overflow_fill(s, *w, *overflow);
    std::int64_t numlen = b.count + 3 + sign_term(s, m) + (b.point == 0 ? 1 : 0) + exp_width();
    if (numlen < *w) {
        if (!pad_fill(s, *w - numlen, pad)) return false;
    } else if (numlen > *w) {
        std::int64_t f = b.count - b.point;
        if (numlen - f > *w) {
            if (overflow) return overflow_fill(s, *w, *overflow);
        } else {
            round_digits(s, f - numlen + *w);
        }
    }
    return write_number(s, m, true) && write_exponent(s, ed, exp_char);
}

bool general_float(FormatState& s, Modifier m, Value arg, const std::vector<Value>& params) {
    if (!number_or_string(arg)) return format_error(s, "argument is not a number or a number string", {}), false;
    auto p = checked_params(s, params, {nullptr, nullptr, nullptr}, false);
    if (!p) return false;
    Opt w = p->num(0), d = p->num(1), ed = p->num(2);
    std::optional<Value> overflow, pad;
    if (params.size() > 4 && params[4] != kFalse) overflow = params[4];
    if (params.size() > 5 && params[5] != kFalse) pad = params[5];
    int inf = infinite(arg);
    if (inf < 0) return false;
    if (inf > 0) return write_inf_nan(s, arg, w, d, ed, overflow, pad);
    if (!load_number(s, arg, true, 0) || !strip_zeros(s)) return false;
    const NumberBuffer& b = s.number;
    std::int64_t ee = ed ? *ed + 2 : 4;
    std::int64_t n = b.point != 0 ? b.point : -count_leading_zeros(b);
    std::int64_t dig = d ? *d : std::max(b.count, std::min<std::int64_t>(n, 7));
    std::int64_t dd = dig - n;
    if (dd >= 0 && dd <= dig) {
        std::vector<Value> fp = {w ? Value::integer(*w - ee) : kFalse, Value::integer(dd), kFalse,
                                 overflow.value_or(kFalse), pad.value_or(kFalse)};
        return fixed_float(s, m, arg, fp) && out_fill(s, ee, ' ');
    }
    return exponential_float(s, m, arg, params);
}

bool dollar_float(FormatState& s, Modifier m, Value arg, const std::vector<Value>& params) {
    if (!number_or_string(arg)) return format_error(s, "argument is not a number or a number string", {}), false;
    auto p = checked_params(s, params, {"digits", "mindig", "width", nullptr}, true);
    if (!p) return false;
    std::int64_t digits = p->num(0).value_or(2), mindig = p->num(1).value_or(1), width = p->num(2).value_or(0);
    auto pad = p->at(3);
    int inf = infinite(arg);
    if (inf < 0) return false;
    if (inf > 0) return write_inf_nan(s, arg, width, digits, std::nullopt, std::nullopt, pad);
    if (!load_number(s, arg, true, 0) || !round_or_fill(s, digits)) return false;
    const NumberBuffer& b = s.number;
    bool negative = !b.positive;
    bool at = has_at(m);
    std::int64_t numlen = b.count + 1 + (negative || at ? 1 : 0) + std::max<std::int64_t>(0, mindig - b.point);
    char32_t sign = negative ? '-' : '+';
    if (numlen < width) {
        std::int64_t n = width - numlen;
        bool ok = true;
        switch (m) {
        case Modifier::None: ok = pad_fill(s, n, pad) && (!negative || out_char(s, '-')); break;
        case Modifier::Colon: ok = (!negative || out_char(s, '-')) && pad_fill(s, n, pad); break;
        case Modifier::At: ok = pad_fill(s, n, pad) && out_char(s, sign); break;
        case Modifier::ColonAt: ok = out_char(s, sign) && pad_fill(s, n, pad); break;
        }
        if (!ok) return false;
    } else if (negative || at) {
        if (!out_char(s, sign)) return false;
    }
    std::u32string out;
    if (mindig > b.point) out.append(static_cast<std::size_t>(mindig - b.point), '0');
    out.append(b.digits, static_cast<std::size_t>(b.point));
    out += '.';
    if (b.count > b.point) out.append(b.digits + b.point, static_cast<std::size_t>(b.count - b.point));
    return out_chars(s, out);
}

bool complex_float(FormatState& s, Modifier m, Value arg, const std::vector<Value>& params) {
    if (!number::is_number(arg)) return format_error(s, "argument not a complex number", {}), false;
    Value re = arg, im = Value::fixnum(0);
    if (arg.type_code() == COMPLEX) {
        re = Value::real(arg.as<Complex>()->re);
        im = Value::real(arg.as<Complex>()->im);
    }
    return fixed_float(s, m, re, params) && fixed_float(s, Modifier::At, im, params) && out_char(s, 'i');
}

// ---- ~H ----

namespace {

std::string padded_digits(const mpz_class& f, std::int64_t width) {
    std::string t = f.get_str();
    if (static_cast<std::int64_t>(t.size()) < width) t.insert(0, static_cast<std::size_t>(width - static_cast<std::int64_t>(t.size())), '0');
    return t;
}

mpz_class round_even(const mpq_class& q) { return number::round_ratio(q.get_num(), q.get_den(), number::DivKind::Round); }

mpz_class pow10(std::int64_t k) {
    mpz_class r;
    mpz_ui_pow_ui(r.get_mpz_t(), 10, static_cast<unsigned long>(k));
    return r;
}

} // namespace

std::optional<std::string> locale_number_text(Value v, std::optional<std::int64_t> decimals) {
    if (!number::is_real(v)) {
        error::wrong_type(">", 1, v);
        return std::nullopt;
    }
    number::Order o = number::compare("<", v, Value::fixnum(0));
    if (o == number::Order::Failed) return std::nullopt;
    std::string sign = o == number::Order::Less ? "-" : "";
    mpz_class int_part;
    std::optional<mpz_class> frac;
    std::int64_t frac_width = 0;
    if (number::is_exact(v)) {
        mpq_class m = abs(number::to_mpq(v));
        mpz_class fl = m.get_num() / m.get_den();
        int_part = fl;
        if (decimals) {
            if (*decimals > 0) {
                frac = round_even((m - fl) * pow10(*decimals));
                frac_width = *decimals;
            }
        } else {
            std::int64_t k = 0;
            while (k < 5 && mpq_class(m * pow10(k)).get_den() != 1) ++k;
            mpz_class f = round_even(m * pow10(k) - fl * pow10(k));
            if (f != 0) {
                frac = f;
                frac_width = k;
            }
        }
    } else {
        double m = std::fabs(*number::to_f64(v));
        if (!std::isfinite(m)) {
            error::wrong_type("inexact->exact", 1, v);
            return std::nullopt;
        }
        double fl = std::floor(m);
        int_part = mpz_class(fl);
        if (decimals) {
            if (*decimals > 0) {
                frac = round_even(*number::float_to_exact((m - fl) * std::pow(10.0, static_cast<double>(*decimals))));
                frac_width = *decimals;
            }
        } else {
            std::int64_t k = 0;
            while (k < 5) {
                double scaled = m * std::pow(10.0, static_cast<double>(k));
                if (scaled == std::floor(scaled)) break;
                ++k;
            }
            double p = std::pow(10.0, static_cast<double>(k));
            mpz_class f = round_even(*number::float_to_exact(m * p - fl * p));
            if (f != 0) {
                frac = f;
                frac_width = k;
            }
        }
    }
    // A fraction that rounds up to a whole unit carries into the integer part.
    if (frac && *frac >= pow10(frac_width)) {
        *frac -= pow10(frac_width);
        int_part += 1;
    }
    std::string out = sign + int_part.get_str();
    if (frac) out += "." + padded_digits(*frac, frac_width);
    return out;
}

bool localized_number(FormatState& s, Modifier, Value arg, Value, const std::vector<Value>& params) {
    Opt width;
    if (params.size() > 0 && params[0] != kFalse) {
        if (!param(s, params, 0, kFalse, "width")) return false;
        width = param_to_int(params[0]);
        if (!width) return false;
    }
    Opt decimals;
    if (params.size() > 1 && params[1] != kFalse && params[1] != kTrue) {
        if (!param(s, params, 1, kFalse, "decimals")) return false;
        decimals = param_to_int(params[1]);
        if (!decimals) return false;
    }
    auto pad = param_to_char(params.size() > 2 && params[2] != kFalse ? params[2] : Value::fixnum(32));
    if (!pad) return false;
    auto text = locale_number_text(arg, decimals);
    if (!text) return false;
    std::int64_t len = static_cast<std::int64_t>(utf8::decode(*text).size());
    if (width && *width > len && !out_fill(s, *width - len, *pad)) return false;
    return out_str(s, *text);
}

} // namespace kestrun_scheme::format
