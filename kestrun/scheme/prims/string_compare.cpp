// String comparison, prefixes and suffixes, and hashing.

#include <cmath>
#include <vector>

#include "scheme/error.hpp"
#include "scheme/eval.hpp"
#include "scheme/prims/string.hpp"
#include "scheme/prims/string_prims.hpp"

namespace kestrun_scheme::prims::string {

using namespace value;

namespace {

enum class Pred { Eq, Ne, Lt, Gt, Le, Ge };

bool holds(Pred p, int ord) {
    switch (p) {
    case Pred::Eq: return ord == 0;
    case Pred::Ne: return ord != 0;
    case Pred::Lt: return ord < 0;
    case Pred::Gt: return ord > 0;
    case Pred::Le: return ord <= 0;
    case Pred::Ge: return ord >= 0;
    }
    return false;
}

int order(std::string_view a, std::string_view b, bool ci) {
    if (ci) return compare_ci(a, b);
    int c = a.compare(b);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

Value compare_chain(const char* subr, bool ci, Pred p, const Value* a, std::size_t n) {
    if (expect_string(subr, 1, a[0]) == nullptr) return error::Thrown{};
    for (std::size_t i = 1; i < n; ++i) {
        if (expect_string(subr, static_cast<std::int64_t>(i + 1), a[i]) == nullptr) return error::Thrown{};
        // Code-point order is the order of the UTF-8 bytes.
        int ord = ci ? compare_ci(string_view_of(a[i - 1]), string_view_of(a[i]))
                     : a[i - 1].as<String>()->text.compare(a[i].as<String>()->text);
        if (!holds(p, ord < 0 ? -1 : ord > 0 ? 1 : 0)) return kFalse;
    }
    return kTrue;
}

// s1 and s2 at positions 1 and 2, then their ranges from a[k1] and a[k2].
bool two_ranges(const char* subr, const Value* a, std::size_t n, std::size_t k1, std::size_t k2, Range& r1, Range& r2) {
    String* s1 = expect_string(subr, 1, a[0]);
    if (s1 == nullptr) return false;
    String* s2 = expect_string(subr, 2, a[1]);
    if (s2 == nullptr) return false;
    r1.string = a[0];
    r2.string = a[1];
    return range_args(s1->text, a, n, k1, r1) &&
           range_args(s2->text, a, n, k2, r2);
}

Value compare_ranges(const char* subr, bool ci, Pred p, const Value* a, std::size_t n) {
    Range r1, r2;
    if (!two_ranges(subr, a, n, 2, 4, r1, r2)) return error::Thrown{};
    return Value::boolean(holds(p, order(r1.bytes(), r2.bytes(), ci)));
}

char32_t fold(char32_t c, bool ci) { return ci ? char_downcase(c) : c; }

// Equal leading characters of both texts and the ordering at the first difference.
std::pair<std::size_t, int> mismatch(std::string_view a, std::string_view b, bool ci) {
    std::size_t i = 0, j = 0, count = 0;
    while (true) {
        if (i >= a.size()) return {count, j >= b.size() ? 0 : -1};
        if (j >= b.size()) return {count, 1};
        std::size_t la = 0, lb = 0;
        char32_t x = fold(decode_at(a, i, &la), ci);
        char32_t y = fold(decode_at(b, j, &lb), ci);
        if (x != y) return {count, x < y ? -1 : 1};
        ++count;
        i += la;
        j += lb;
    }
}

std::size_t common_suffix_len(std::string_view a, std::string_view b, bool ci) {
    std::size_t i = a.size(), j = b.size(), count = 0;
    while (i > 0 && j > 0) {
        std::size_t si = 0, sj = 0;
        char32_t x = fold(decode_before(a, i, &si), ci);
        char32_t y = fold(decode_before(b, j, &sj), ci);
        if (x != y) break;
        ++count;
        i = si;
        j = sj;
    }
    return count;
}

Value string_compare(const char* subr, bool ci, const Value* a, std::size_t n) {
    Range r1, r2;
    if (!two_ranges(subr, a, n, 5, 7, r1, r2)) return error::Thrown{};
    auto [count, ord] = mismatch(r1.bytes(), r2.bytes(), ci);
    Value proc = ord < 0 ? a[2] : ord == 0 ? a[3] : a[4];
    Value pos = Value::integer(static_cast<std::int64_t>(r1.start + count));
    return eval::apply(proc, &pos, 1);
}

enum class Affix { PrefixTest, SuffixTest, PrefixLength, SuffixLength };

Value affix(const char* subr, Affix kind, bool ci, const Value* a, std::size_t n) {
    Range r1, r2;
    if (!two_ranges(subr, a, n, 2, 4, r1, r2)) return error::Thrown{};
    std::string_view x = r1.bytes();
    std::string_view y = r2.bytes();
    switch (kind) {
    case Affix::PrefixTest:
        if (!ci) return Value::boolean(x.size() <= y.size() && y.substr(0, x.size()) == x);
        return Value::boolean(mismatch(x, y, true).first == char_len(x));
    case Affix::SuffixTest:
        if (!ci) return Value::boolean(x.size() <= y.size() && y.substr(y.size() - x.size()) == x);
        return Value::boolean(common_suffix_len(x, y, true) == char_len(x));
    case Affix::PrefixLength: return Value::integer(static_cast<std::int64_t>(mismatch(x, y, ci).first));
    case Affix::SuffixLength: return Value::integer(static_cast<std::int64_t>(common_suffix_len(x, y, ci)));
    }
    return kFalse;
}

// ---- hashing ----

std::uint32_t rot(std::uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }

void mix(std::uint32_t& a, std::uint32_t& b, std::uint32_t& c) {
    a -= c; a ^= rot(c, 4); c += b;
    b -= a; b ^= rot(a, 6); a += c;
    c -= b; c ^= rot(b, 8); b += a;
    a -= c; a ^= rot(c, 16); c += b;
    b -= a; b ^= rot(a, 19); a += c;
    c -= b; c ^= rot(b, 4); b += a;
}

void final_mix(std::uint32_t& a, std::uint32_t& b, std::uint32_t& c) {
    c ^= b; c -= rot(b, 14);
    a ^= c; a -= rot(c, 11);
    b ^= a; b -= rot(a, 25);
    c ^= b; c -= rot(b, 16);
    a ^= c; a -= rot(c, 4);
    b ^= a; b -= rot(a, 14);
    c ^= b; c -= rot(b, 24);
}

// The lookup3 word hash; returns (c, b).
std::pair<std::uint32_t, std::uint32_t> hashword2(const std::vector<std::uint32_t>& k, std::uint32_t init) {
    std::size_t length = k.size();
    std::uint32_t a = 0xdeadbeef + (static_cast<std::uint32_t>(length) << 2) + init;
    std::uint32_t b = a, c = a;
    std::size_t i = 0;
    while (length > 3) {
        a += k[i]; b += k[i + 1]; c += k[i + 2];
        mix(a, b, c);
        length -= 3;
        i += 3;
    }
    switch (length) {
    case 3: c += k[i + 2]; [[fallthrough]];
    case 2: b += k[i + 1]; [[fallthrough]];
    case 1:
        a += k[i];
        final_mix(a, b, c);
        break;
    default: break;
    }
    return {c, b};
}

Value string_hash(const char* subr, bool ci, const Value* a, std::size_t n) {
    auto r = string_range_arg(subr, a, n, 0, 2);
    if (!r) return error::Thrown{};
    std::uint64_t bound = 2305843009213693951ULL;
    if (!absent(a, n, 1)) {
        Value b = a[1];
        bool ok = false;
        if (b.is_fixnum() && b.fixnum_value() > 0) {
            bound = static_cast<std::uint64_t>(b.fixnum_value());
            ok = true;
        } else if (b.type_code() == REAL) {
            double d = b.as<Real>()->value;
            if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9e18 && d > 0) {
                bound = static_cast<std::uint64_t>(d);
                ok = true;
            }
        }
        if (!ok) return error::value_out_of_range(Value::fixnum(1), Value::integer(9223372036854775807LL), b);
    }
    std::vector<std::uint32_t> words;
    std::string_view v = r->bytes();
    for (std::size_t i = 0; i < v.size();) {
        std::size_t len = 0;
        char32_t c = decode_at(v, i, &len);
        words.push_back(static_cast<std::uint32_t>(ci ? char_downcase(c) : c));
        i += len;
    }
    auto [c, b] = hashword2(words, 47);
    std::uint64_t h = ((static_cast<std::uint64_t>(c) << 32) | b) >> 2;
    return Value::integer(static_cast<std::int64_t>(h % bound));
}

} // namespace

Value p_chain_eq(const Value* a, std::size_t n) { return compare_chain("string=?", false, Pred::Eq, a, n); }
Value p_chain_lt(const Value* a, std::size_t n) { return compare_chain("string<?", false, Pred::Lt, a, n); }
Value p_chain_gt(const Value* a, std::size_t n) { return compare_chain("string>?", false, Pred::Gt, a, n); }
Value p_chain_le(const Value* a, std::size_t n) { return compare_chain("string<=?", false, Pred::Le, a, n); }
Value p_chain_ge(const Value* a, std::size_t n) { return compare_chain("string>=?", false, Pred::Ge, a, n); }
Value p_chain_ci_eq(const Value* a, std::size_t n) { return compare_chain("string-ci=?", true, Pred::Eq, a, n); }
Value p_chain_ci_lt(const Value* a, std::size_t n) { return compare_chain("string-ci<?", true, Pred::Lt, a, n); }
Value p_chain_ci_gt(const Value* a, std::size_t n) { return compare_chain("string-ci>?", true, Pred::Gt, a, n); }
Value p_chain_ci_le(const Value* a, std::size_t n) { return compare_chain("string-ci<=?", true, Pred::Le, a, n); }
Value p_chain_ci_ge(const Value* a, std::size_t n) { return compare_chain("string-ci>=?", true, Pred::Ge, a, n); }

Value p_range_eq(const Value* a, std::size_t n) { return compare_ranges("string=", false, Pred::Eq, a, n); }
Value p_range_ne(const Value* a, std::size_t n) { return compare_ranges("string<>", false, Pred::Ne, a, n); }
Value p_range_lt(const Value* a, std::size_t n) { return compare_ranges("string<", false, Pred::Lt, a, n); }
Value p_range_gt(const Value* a, std::size_t n) { return compare_ranges("string>", false, Pred::Gt, a, n); }
Value p_range_le(const Value* a, std::size_t n) { return compare_ranges("string<=", false, Pred::Le, a, n); }
Value p_range_ge(const Value* a, std::size_t n) { return compare_ranges("string>=", false, Pred::Ge, a, n); }
Value p_range_ci_eq(const Value* a, std::size_t n) { return compare_ranges("string-ci=", true, Pred::Eq, a, n); }
Value p_range_ci_ne(const Value* a, std::size_t n) { return compare_ranges("string-ci<>", true, Pred::Ne, a, n); }
Value p_range_ci_lt(const Value* a, std::size_t n) { return compare_ranges("string-ci<", true, Pred::Lt, a, n); }
Value p_range_ci_gt(const Value* a, std::size_t n) { return compare_ranges("string-ci>", true, Pred::Gt, a, n); }
Value p_range_ci_le(const Value* a, std::size_t n) { return compare_ranges("string-ci<=", true, Pred::Le, a, n); }
Value p_range_ci_ge(const Value* a, std::size_t n) { return compare_ranges("string-ci>=", true, Pred::Ge, a, n); }

Value p_string_compare(const Value* a, std::size_t n) { return string_compare("string-compare", false, a, n); }
Value p_string_compare_ci(const Value* a, std::size_t n) { return string_compare("string-compare-ci", true, a, n); }

Value p_string_prefix(const Value* a, std::size_t n) { return affix("string-prefix?", Affix::PrefixTest, false, a, n); }
Value p_string_prefix_ci(const Value* a, std::size_t n) { return affix("string-prefix-ci?", Affix::PrefixTest, true, a, n); }
Value p_string_suffix(const Value* a, std::size_t n) { return affix("string-suffix?", Affix::SuffixTest, false, a, n); }
Value p_string_suffix_ci(const Value* a, std::size_t n) { return affix("string-suffix-ci?", Affix::SuffixTest, true, a, n); }
Value p_string_prefix_length(const Value* a, std::size_t n) {
    return affix("string-prefix-length", Affix::PrefixLength, false, a, n);
}
Value p_string_prefix_length_ci(const Value* a, std::size_t n) {
    return affix("string-prefix-length-ci", Affix::PrefixLength, true, a, n);
}
Value p_string_suffix_length(const Value* a, std::size_t n) {
    return affix("string-suffix-length", Affix::SuffixLength, false, a, n);
}
Value p_string_suffix_length_ci(const Value* a, std::size_t n) {
    return affix("string-suffix-length-ci", Affix::SuffixLength, true, a, n);
}

Value p_string_hash(const Value* a, std::size_t n) { return string_hash("string-hash", false, a, n); }
Value p_string_hash_ci(const Value* a, std::size_t n) { return string_hash("string-hash-ci", true, a, n); }

} // namespace kestrun_scheme::prims::string
