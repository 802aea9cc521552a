#include "scheme/prims/charset.hpp"

#include <algorithm>
#include <cstdio>

#include <unicode/uchar.h>

#include "scheme/error.hpp"
#include "scheme/eval.hpp"
#include "scheme/module.hpp"
#include "scheme/printer.hpp"
#include "scheme/prims/string.hpp"

namespace kestrun_scheme::prims::charset {

using namespace value;

// ---- storage ----

std::pair<std::uint64_t, std::uint64_t> masks_of(const Ranges& r) {
    std::uint64_t low = 0;
    std::uint64_t high = 0;
    for (const CharRange& x : r) {
        if (x.first > 127) break;
        std::uint32_t last = std::min<std::uint32_t>(x.last, 127);
        for (std::uint32_t c = x.first; c <= last; ++c) {
            if (c < 64) low |= std::uint64_t{1} << c;
            else high |= std::uint64_t{1} << (c - 64);
        }
    }
    return {low, high};
}

CharSet::CharSet(Ranges r, bool mut) : is_mutable(mut) { set_ranges(std::move(r)); }

void CharSet::set_ranges(Ranges r) {
    auto [low, high] = masks_of(r);
    ascii_low = low;
    ascii_high = high;
    ranges = std::move(r);
}

bool CharSet::contains(char32_t c) const {
    if (c < 64) return (ascii_low >> c) & 1;
    if (c < 128) return (ascii_high >> (c - 64)) & 1;
    auto it = std::lower_bound(ranges.begin(), ranges.end(), static_cast<std::uint32_t>(c),
                               [](const CharRange& x, std::uint32_t v) { return x.last < v; });
    return it != ranges.end() && it->first <= c;
}

namespace {
void write_char(std::string& out, std::uint32_t c) {
    printer::print(Value::character(static_cast<char32_t>(c)), out, true);
}
} // namespace

void CharSet::print(std::string& out, bool) const {
    out += "#<charset {";
    std::size_t written = 0;
    for (const CharRange& r : ranges) {
        if (written == 51) break;
        if (written != 0) out += ' ';
        write_char(out, r.first);
        if (r.last > r.first) {
            out += "..";
            write_char(out, r.last);
        }
        ++written;
    }
    if (written == 51) out += " ...";
    out += "}>";
}

void Cursor::print(std::string& out, bool) const {
    if (state != 1) {
        out += "#<charset-cursor (empty)>";
        return;
    }
    out += "#<charset-cursor " + std::to_string(range_index) + ":" + std::to_string(code_point) + ">";
}

CharSet* as_charset(Value v) { return as_foreign<CharSet>(v); }
Value make_charset(Ranges r) { return make_foreign<CharSet>(std::move(r), true); }

// ---- range algebra ----

Ranges normalize(Ranges r) {
    auto less = [](const CharRange& a, const CharRange& b) {
        return a.first != b.first ? a.first < b.first : a.last < b.last;
    };
    if (r.size() <= 20) {
        for (std::size_t i = 1; i < r.size(); ++i)
            for (std::size_t j = i; j > 0 && less(r[j], r[j - 1]); --j) std::swap(r[j], r[j - 1]);
    } else {
        std::sort(r.begin(), r.end(), less);
    }
    Ranges out;
    for (const CharRange& x : r) {
        if (!out.empty() && static_cast<std::uint64_t>(x.first) <= static_cast<std::uint64_t>(out.back().last) + 1)
            out.back().last = std::max(out.back().last, x.last);
        else out.push_back(x);
    }
    return out;
}

Ranges set_union(const Ranges& a, const Ranges& b) {
    Ranges all = a;
    all.insert(all.end(), b.begin(), b.end());
    return normalize(std::move(all));
}

Ranges intersect(const Ranges& a, const Ranges& b) {
    Ranges out;
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        std::uint32_t lo = std::max(a[i].first, b[j].first);
        std::uint32_t hi = std::min(a[i].last, b[j].last);
        if (lo <= hi) out.push_back({lo, hi});
        if (a[i].last < b[j].last) ++i;
        else ++j;
    }
    return out;
}

Ranges difference(const Ranges& a, const Ranges& b) {
    Ranges out;
    std::size_t p = 0;
    for (const CharRange& x : a) {
        std::uint64_t s = x.first;
        std::uint64_t e = x.last;
        while (p < b.size() && b[p].last < s) ++p;
        bool used_up = false;
        for (std::size_t k = p; k < b.size() && b[k].first <= e; ++k) {
            if (s < b[k].first) out.push_back({static_cast<std::uint32_t>(s), b[k].first - 1});
            s = static_cast<std::uint64_t>(b[k].last) + 1;
            if (b[k].last >= e) {
                used_up = true;
                break;
            }
        }
        if (!used_up && s <= e) out.push_back({static_cast<std::uint32_t>(s), static_cast<std::uint32_t>(e)});
    }
    return out;
}

Ranges set_xor(const Ranges& a, const Ranges& b) {
    Ranges l = difference(a, b);
    Ranges r = difference(b, a);
    l.insert(l.end(), r.begin(), r.end());
    return normalize(std::move(l));
}

const Ranges& universe() {
    static const Ranges U{{0, 0xD7FF}, {0xE000, 0x10FFFF}};
    return U;
}

Ranges complement(const Ranges& a) { return difference(universe(), a); }

bool same_ranges(const Ranges& a, const Ranges& b) { return a == b; }
bool is_subset(const Ranges& a, const Ranges& b) { return difference(a, b).empty(); }

// ---- the standard sets ----

namespace {

struct Builder {
    Ranges r;
    void add(std::uint32_t c) {
        if (!r.empty() && r.back().last + 1 == c) r.back().last = c;
        else r.push_back({c, c});
    }
};

Ranges of(std::initializer_list<CharRange> l) { return normalize(Ranges(l)); }

// The tables hold the members as of Unicode 14.0: characters assigned later
// belong to no set but char-set:full.
struct Tables {
    Ranges letter, digit, letter_digit, graphic, printing, whitespace, blank, iso_control, punctuation, symbol,
        hex_digit, ascii, empty, full, designated, title_case, upper_case, lower_case;
};

bool in(std::uint32_t c, std::uint32_t a, std::uint32_t b) { return c >= a && c <= b; }

const Tables& tables() {
    static const Tables T = [] {
        Tables t;
        Builder letter, digit, graphic, ws, blank, punct, sym, designated, title, upper, lower;
        for (std::uint32_t c = 0; c <= 0x10FFFF; ++c) {
            if (c == 0xD800) c = 0xE000;
            UVersionInfo age;
            u_charAge(static_cast<UChar32>(c), age);
            std::int8_t type = u_charType(static_cast<UChar32>(c));
            bool later = age[0] > 14 || (age[0] == 14 && age[1] > 0);
            if (type == U_UNASSIGNED || later) continue;
            designated.add(c);
            std::uint32_t mask = U_MASK(type);
            if (mask & U_GC_L_MASK) letter.add(c);
            if (type == U_DECIMAL_DIGIT_NUMBER) digit.add(c);
            if (mask & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK | U_GC_P_MASK | U_GC_S_MASK)) graphic.add(c);
            if ((mask & (U_GC_ZS_MASK | U_GC_ZL_MASK | U_GC_ZP_MASK)) || in(c, 9, 13)) ws.add(c);
            if (type == U_SPACE_SEPARATOR || c == 9) blank.add(c);
            if (mask & U_GC_P_MASK) punct.add(c);
            if (mask & U_GC_S_MASK) sym.add(c);
            if (type == U_TITLECASE_LETTER) title.add(c);
            if (type == U_UPPERCASE_LETTER && !in(c, 0x3D2, 0x3D4) && !in(c, 0x2100, 0x2CFF) &&
                !in(c, 0x1D400, 0x1D7FF))
                upper.add(c);
            if (type == U_LOWERCASE_LETTER && !in(c, 0x2100, 0x2DFF) && !in(c, 0x1D400, 0x1D7FF)) lower.add(c);
        }
        t.letter = letter.r;
        t.digit = digit.r;
        t.letter_digit = set_union(t.letter, t.digit);
        t.graphic = graphic.r;
        t.whitespace = ws.r;
        t.printing = set_union(t.graphic, t.whitespace);
        t.blank = blank.r;
        t.iso_control = of({{0, 0x1F}, {0x7F, 0x9F}});
        t.punctuation = punct.r;
        t.symbol = sym.r;
        t.hex_digit = of({{'0', '9'}, {'A', 'F'}, {'a', 'f'}});
        t.ascii = of({{0, 0x7F}});
        t.full = universe();
        t.designated = designated.r;
        t.title_case = title.r;
        t.upper_case = set_union(
            upper.r, of({{0x1D7B, 0x1D7B}, {0x1D7E, 0x1D7E}, {0x1F88, 0x1F8F}, {0x1F98, 0x1F9F}, {0x1FA8, 0x1FAF},
                         {0x1FBC, 0x1FBC}, {0x1FCC, 0x1FCC}, {0x1FFC, 0x1FFC}, {0x1F110, 0x1F12C},
                         {0x1F130, 0x1F149}, {0x1F150, 0x1F169}, {0x1F170, 0x1F18A}, {0x1F520, 0x1F520},
                         {0xE0041, 0xE005A}}));
        Ranges lower_out =
            of({{0x1AA, 0x1AA},   {0x1BE, 0x1BE},   {0x262, 0x262},     {0x274, 0x274},   {0x276, 0x276},
                {0x281, 0x281},   {0x28F, 0x28F},   {0x295, 0x299},     {0x29B, 0x29C},   {0x29F, 0x29F},
                {0x2A1, 0x2A2},   {0x2AC, 0x2AD},   {0x3FC, 0x3FC},     {0x1D00, 0x1D01}, {0x1D03, 0x1D07},
                {0x1D0A, 0x1D10}, {0x1D15, 0x1D15}, {0x1D18, 0x1D1C},   {0x1D20, 0x1D2B}, {0x1D7B, 0x1D7B},
                {0x1D7E, 0x1D7E}, {0xA730, 0xA731}, {0xA776, 0xA776},   {0xA7AF, 0xA7AF}, {0xA7FA, 0xA7FA},
                {0xAB46, 0xAB46}, {0xAB65, 0xAB65}, {0x1DF02, 0x1DF02}, {0x1DF04, 0x1DF04},
                {0x1DF0E, 0x1DF10}});
        Ranges lower_in =
            of({{0x345, 0x345},   {0x363, 0x36F},   {0x1930, 0x1938},   {0x1ABF, 0x1AC0},   {0x1ACC, 0x1ACE},
                {0x1D62, 0x1D6A}, {0x1DCA, 0x1DCA}, {0x1DD3, 0x1DDA},   {0x1DDC, 0x1DDD},   {0x1DE0, 0x1DE0},
                {0x1DE3, 0x1DF4}, {0xA7F9, 0xA7F9}, {0x1F1A5, 0x1F1A5}, {0x1F521, 0x1F521}, {0xE0061, 0xE007A}});
        t.lower_case = set_union(difference(lower.r, lower_out), lower_in);
        return t;
    }();
    return T;
}

bool in_ranges(const Ranges& r, char32_t c) {
    auto it = std::lower_bound(r.begin(), r.end(), static_cast<std::uint32_t>(c),
                               [](const CharRange& x, std::uint32_t v) { return x.last < v; });
    return it != r.end() && it->first <= c;
}

void defvar(std::string_view name, Value v) {
    module::module_ensure_local_variable(module::core_module(), intern(name)).as<Variable>()->value = v;
}

Value standard_set(std::string_view name, const Ranges& r) {
    Value v = make_foreign<CharSet>(r, false);
    defvar(name, v);
    return v;
}

} // namespace

bool is_graphic(char32_t c) { return in_ranges(tables().graphic, c); }
bool is_letter(char32_t c) { return in_ranges(tables().letter, c); }
bool is_digit(char32_t c) { return in_ranges(tables().digit, c); }

const Standard& standard() {
    thread_local Standard S{};
    thread_local bool built = false;
    if (built) return S;
    built = true;
    const Tables& t = tables();
    standard_set("char-set:letter+digit", t.letter_digit);
    standard_set("char-set:printing", t.printing);
    standard_set("char-set:title-case", t.title_case);
    standard_set("char-set:punctuation", t.punctuation);
    standard_set("char-set:symbol", t.symbol);
    standard_set("char-set:blank", t.blank);
    standard_set("char-set:hex-digit", t.hex_digit);
    standard_set("char-set:ascii", t.ascii);
    standard_set("char-set:iso-control", t.iso_control);
    standard_set("char-set:empty", t.empty);
    standard_set("char-set:full", t.full);
    standard_set("char-set:designated", t.designated);
    S.letter = as_charset(standard_set("char-set:letter", t.letter));
    S.digit = as_charset(standard_set("char-set:digit", t.digit));
    S.whitespace = as_charset(standard_set("char-set:whitespace", t.whitespace));
    S.upper_case = as_charset(standard_set("char-set:upper-case", t.upper_case));
    S.lower_case = as_charset(standard_set("char-set:lower-case", t.lower_case));
    S.graphic = as_charset(standard_set("char-set:graphic", t.graphic));
    return S;
}

// ---- primitives ----

namespace {

using string::absent;

CharSet* cs_arg(std::string_view subr, std::int64_t pos, Value v) {
    CharSet* cs = as_charset(v);
    if (cs == nullptr) error::wrong_type(subr, pos, v);
    return cs;
}

// A base set that an updating procedure may change.
CharSet* mutable_arg(std::string_view subr, std::int64_t pos, Value v) {
    CharSet* cs = cs_arg(subr, pos, v);
    if (cs != nullptr && !cs->is_mutable) {
        error::wrong_type_expecting(subr, pos, "mutable charset", v);
        return nullptr;
    }
    return cs;
}

bool proc_arg(std::string_view subr, std::int64_t pos, Value v) {
    if (Value::is_procedure(v)) return true;
    error::wrong_type_expecting(subr, pos, "procedure", v);
    return false;
}

// The optional base set at a[i]: its ranges, or empty; false on error.
bool base_arg(std::string_view subr, const Value* a, std::size_t n, std::size_t i, Ranges& out) {
    out.clear();
    if (absent(a, n, i)) return true;
    CharSet* cs = cs_arg(subr, static_cast<std::int64_t>(i + 1), a[i]);
    if (cs == nullptr) return false;
    out = cs->ranges;
    return true;
}

// Calls fn(c) for every member of a copy of the ranges; stops when fn is false.
template <class F> void walk(const Ranges& r, F&& fn) {
    for (const CharRange& x : r)
        for (std::uint64_t c = x.first; c <= x.last; ++c) {
            if (c >= 0xD800 && c <= 0xDFFF) continue;
            if (!fn(static_cast<char32_t>(c))) return;
        }
}

Value p_charsetp(const Value* a, std::size_t) { return Value::boolean(as_charset(a[0]) != nullptr); }

Value p_char_set(const Value* a, std::size_t n) {
    Ranges r;
    for (std::size_t i = 0; i < n; ++i) {
        if (!a[i].is_char()) return error::wrong_type("char-set", static_cast<std::int64_t>(i + 1), a[i]);
        std::uint32_t c = a[i].char_value();
        r.push_back({c, c});
    }
    return make_charset(normalize(std::move(r)));
}

Value p_copy(const Value* a, std::size_t) {
    CharSet* cs = cs_arg("char-set-copy", 1, a[0]);
    if (cs == nullptr) return error::Thrown{};
    return make_charset(cs->ranges);
}

Value p_contains(const Value* a, std::size_t) {
    CharSet* cs = cs_arg("char-set-contains?", 1, a[0]);
    if (cs == nullptr) return error::Thrown{};
    if (!a[1].is_char()) return error::wrong_type_expecting("char-set-contains?", 2, "character", a[1]);
    return Value::boolean(cs->contains(a[1].char_value()));
}

Value p_size(const Value* a, std::size_t) {
    CharSet* cs = cs_arg("char-set-size", 1, a[0]);
    if (cs == nullptr) return error::Thrown{};
    std::int64_t total = 0;
    for (const CharRange& r : cs->ranges) total += static_cast<std::int64_t>(r.last - r.first) + 1;
    return Value::integer(total);
}

Value p_hash(const Value* a, std::size_t n) {
    CharSet* cs = cs_arg("char-set-hash", 1, a[0]);
    if (cs == nullptr) return error::Thrown{};
    std::uint64_t bound = 871;
    if (!absent(a, n, 1)) {
        if (!a[1].is_fixnum() || a[1].fixnum_value() < 0) return error::wrong_type("char-set-hash", 2, a[1]);
        if (a[1].fixnum_value() > 0) bound = static_cast<std::uint64_t>(a[1].fixnum_value());
    }
    std::uint64_t h = 0;
    walk(cs->ranges, [&](char32_t c) {
        h = 2 * h + c;
        return true;
    });
    return Value::integer(static_cast<std::int64_t>(h % bound));
}

// Characters of a list: one range each; false with the error pending.
bool list_chars(std::string_view subr, Value list, Ranges& out) {
    if (string::circular(list)) {
        error::wrong_type(subr, 1, list);
        return false;
    }
    auto r = printer::char_list_ranges(subr, list);
    if (!r) return false;
    for (auto [lo, hi] : *r) out.push_back({lo, hi});
    return true;
}

Value p_list_to(const Value* a, std::size_t n) {
    Ranges base;
    if (!base_arg("list->char-set", a, n, 1, base)) return error::Thrown{};
    Ranges r;
    if (!list_chars("list->char-set", a[0], r)) return error::Thrown{};
    return make_charset(set_union(base, normalize(std::move(r))));
}

Value p_list_to_x(const Value* a, std::size_t) {
    CharSet* base = mutable_arg("list->char-set!", 2, a[1]);
    if (base == nullptr) return error::Thrown{};
    Ranges r;
    if (!list_chars("list->char-set!", a[0], r)) return error::Thrown{};
    base->set_ranges(set_union(base->ranges, normalize(std::move(r))));
    return a[1];
}

Ranges string_ranges(std::string_view s) {
    Ranges r;
    for (std::size_t i = 0; i < s.size();) {
        std::size_t len = 0;
        std::uint32_t c = string::decode_at(s, i, &len);
        r.push_back({c, c});
        i += len;
    }
    return normalize(std::move(r));
}

Value p_string_to(const Value* a, std::size_t n) {
    if (!is_string(a[0])) return error::wrong_type_expecting("string->char-set", 1, "string", a[0]);
    Ranges base;
    if (!base_arg("string->char-set", a, n, 1, base)) return error::Thrown{};
    return make_charset(set_union(base, string_ranges(string_view_of(a[0]))));
}

Value p_string_to_x(const Value* a, std::size_t) {
    if (!is_string(a[0])) return error::wrong_type_expecting("string->char-set!", 1, "string", a[0]);
    CharSet* base = mutable_arg("string->char-set!", 2, a[1]);
    if (base == nullptr) return error::Thrown{};
    base->set_ranges(set_union(base->ranges, string_ranges(string_view_of(a[0]))));
    return a[1];
}

// The members of [lower, upper) for ucs-range->char-set; false on error.
bool ucs_range(std::string_view subr, const Value* a, std::size_t n, Ranges& out) {
    for (int i = 0; i < 2; ++i) {
        if (!a[i].is_fixnum()) {
            error::wrong_type_expecting(subr, i + 1, "exact integer", a[i]);
            return false;
        }
        if (a[i].fixnum_value() < 0) {
            error::out_of_range(subr, i + 1, a[i]);
            return false;
        }
    }
    std::int64_t lower = a[0].fixnum_value();
    std::int64_t upper = a[1].fixnum_value();
    if (lower >= upper) {
        error::out_of_range(subr, 2, a[1]);
        return false;
    }
    if (!absent(a, n, 2) && a[2] != kFalse) {
        if ((lower >= 0xD800 && lower <= 0xDFFF) || lower >= 0x110000) {
            error::out_of_range(subr, 1, a[0]);
            return false;
        }
        if (upper > 0x110000 || (upper - 1 >= 0xD800 && upper - 1 <= 0xDFFF) || (lower <= 0xD7FF && upper - 1 >= 0xE000)) {
            error::out_of_range(subr, 2, a[1]);
            return false;
        }
    }
    Ranges r;
    if (lower <= 0x10FFFF)
        r.push_back({static_cast<std::uint32_t>(lower), static_cast<std::uint32_t>(std::min<std::int64_t>(upper - 1, 0x10FFFF))});
    out = intersect(r, universe());
    return true;
}

Value p_ucs_range(const Value* a, std::size_t n) {
    Ranges r;
    if (!ucs_range("ucs-range->char-set", a, n, r)) return error::Thrown{};
    Ranges base;
    if (!base_arg("ucs-range->char-set", a, n, 3, base)) return error::Thrown{};
    return make_charset(set_union(base, r));
}

Value p_ucs_range_x(const Value* a, std::size_t n) {
    Ranges r;
    if (!ucs_range("ucs-range->char-set!", a, n, r)) return error::Thrown{};
    CharSet* base = mutable_arg("ucs-range->char-set!", 4, a[3]);
    if (base == nullptr) return error::Thrown{};
    base->set_ranges(set_union(base->ranges, r));
    return a[3];
}

Value p_to_char_set(const Value* a, std::size_t) {
    if (as_charset(a[0]) != nullptr) return a[0];
    if (is_string(a[0])) return make_charset(string_ranges(string_view_of(a[0])));
    if (a[0].is_char()) {
        std::uint32_t c = a[0].char_value();
        return make_charset({{c, c}});
    }
    return error::raise(KESTRUN_SYM("wrong-type-arg"), "", "Wrong type: ~S", Value::list({a[0]}), Value::list({a[0]}));
}

Value p_to_list(const Value* a, std::size_t) {
    CharSet* cs = cs_arg("char-set->list", 1, a[0]);
    if (cs == nullptr) return error::Thrown{};
    std::vector<Value> items;
    walk(cs->ranges, [&](char32_t c) {
        items.push_back(Value::character(c));
        return true;
    });
    return Value::list(items.data(), items.size());
}

Value p_to_string(const Value* a, std::size_t) {
    CharSet* cs = cs_arg("char-set->string", 1, a[0]);
    if (cs == nullptr) return error::Thrown{};
    std::string out;
    walk(cs->ranges, [&](char32_t c) {
        string::append_utf8(out, c);
        return true;
    });
    return Value::str(out);
}

template <bool Adjoin, bool Bang> Value adjoin_delete(const Value* a, std::size_t n) {
    const char* subr = Adjoin ? (Bang ? "char-set-adjoin!" : "char-set-adjoin")
                              : (Bang ? "char-set-delete!" : "char-set-delete");
    CharSet* cs = Bang ? mutable_arg(subr, 1, a[0]) : cs_arg(subr, 1, a[0]);
    if (cs == nullptr) return error::Thrown{};
    Ranges chars;
    for (std::size_t i = 1; i < n; ++i) {
        if (!a[i].is_char()) return error::wrong_type(subr, static_cast<std::int64_t>(i + 1), a[i]);
        std::uint32_t c = a[i].char_value();
        chars.push_back({c, c});
    }
    chars = normalize(std::move(chars));
    Ranges next = Adjoin ? set_union(cs->ranges, chars) : difference(cs->ranges, chars);
    if (Bang) {
        cs->set_ranges(std::move(next));
        return a[0];
    }
    return make_charset(std::move(next));
}

template <bool Bang> Value p_complement(const Value* a, std::size_t) {
    CharSet* cs = cs_arg(Bang ? "char-set-complement!" : "char-set-complement", 1, a[0]);
    if (cs == nullptr) return error::Thrown{};
    return make_charset(complement(cs->ranges));
}

enum class Op { Union, Intersection, Difference, Xor };

template <Op O, bool Bang> Value fold_sets(const Value* a, std::size_t n) {
    static const char* const NAMES[4][2] = {{"char-set-union", "char-set-union!"},
                                            {"char-set-intersection", "char-set-intersection!"},
                                            {"char-set-difference", "char-set-difference!"},
                                            {"char-set-xor", "char-set-xor!"}};
    const char* subr = NAMES[static_cast<int>(O)][Bang ? 1 : 0];
    std::vector<CharSet*> sets;
    for (std::size_t i = 0; i < n; ++i) {
        CharSet* cs = cs_arg(subr, static_cast<std::int64_t>(i + 1), a[i]);
        if (cs == nullptr) return error::Thrown{};
        sets.push_back(cs);
    }
    if (sets.empty()) return make_charset(O == Op::Intersection ? universe() : Ranges{});
    Ranges acc = sets[0]->ranges;
    for (std::size_t i = 1; i < sets.size(); ++i) {
        const Ranges& b = sets[i]->ranges;
        switch (O) {
        case Op::Union: acc = set_union(acc, b); break;
        case Op::Intersection: acc = intersect(acc, b); break;
        case Op::Difference: acc = difference(acc, b); break;
        case Op::Xor: acc = set_xor(acc, b); break;
        }
    }
    return make_charset(std::move(acc));
}

template <bool Subset> Value compare_chain(const Value* a, std::size_t n) {
    const char* subr = Subset ? "char-set<=" : "char-set=";
    std::vector<CharSet*> sets;
    for (std::size_t i = 0; i < n; ++i) {
        CharSet* cs = cs_arg(subr, static_cast<std::int64_t>(i + 1), a[i]);
        if (cs == nullptr) return error::Thrown{};
        sets.push_back(cs);
    }
    for (std::size_t i = 1; i < sets.size(); ++i) {
        bool ok = Subset ? is_subset(sets[i - 1]->ranges, sets[i]->ranges)
                         : same_ranges(sets[i - 1]->ranges, sets[i]->ranges);
        if (!ok) return kFalse;
    }
    return kTrue;
}

// Runs pred over the members of a copy of cs's ranges; fn(c, result) decides
// whether to go on. False when a call failed.
template <class F> bool each_call(Value proc, const Ranges& ranges, F&& fn) {
    bool ok = true;
    walk(ranges, [&](char32_t c) {
        Value arg = Value::character(c);
        Value r = eval::apply(proc, &arg, 1);
        if (r.failed()) {
            ok = false;
            return false;
        }
        return fn(c, r);
    });
    return ok;
}

Value p_fold(const Value* a, std::size_t) {
    if (!proc_arg("char-set-fold", 1, a[0])) return error::Thrown{};
    CharSet* cs = cs_arg("char-set-fold", 3, a[2]);
    if (cs == nullptr) return error::Thrown{};
    Value acc = a[1];
    Ranges copy = cs->ranges;
    bool ok = true;
    walk(copy, [&](char32_t c) {
        Value args[2] = {Value::character(c), acc};
        acc = eval::apply(a[0], args, 2);
        ok = !acc.failed();
        return ok;
    });
    return ok ? acc : Value(error::Thrown{});
}

Value p_for_each(const Value* a, std::size_t) {
    if (!proc_arg("char-set-for-each", 1, a[0])) return error::Thrown{};
    CharSet* cs = cs_arg("char-set-for-each", 2, a[1]);
    if (cs == nullptr) return error::Thrown{};
    if (!each_call(a[0], Ranges(cs->ranges), [](char32_t, Value) { return true; })) return error::Thrown{};
    return kUnspecified;
}

Value p_map(const Value* a, std::size_t) {
    if (!proc_arg("char-set-map", 1, a[0])) return error::Thrown{};
    CharSet* cs = cs_arg("char-set-map", 2, a[1]);
    if (cs == nullptr) return error::Thrown{};
    Ranges out;
    bool bad = false;
    if (!each_call(a[0], Ranges(cs->ranges), [&](char32_t, Value r) {
            if (!r.is_char()) {
                bad = true;
                return false;
            }
            out.push_back({r.char_value(), r.char_value()});
            return true;
        }))
        return error::Thrown{};
    if (bad) return error::misc("char-set-map", "procedure ~S returned non-char", {a[0]});
    return make_charset(normalize(std::move(out)));
}

template <bool Bang> Value p_filter(const Value* a, std::size_t n) {
    const char* subr = Bang ? "char-set-filter!" : "char-set-filter";
    Ranges base;
    CharSet* target = nullptr;
    if (Bang) {
        target = mutable_arg(subr, 3, a[2]);
        if (target == nullptr) return error::Thrown{};
    } else if (!base_arg(subr, a, n, 2, base)) {
        return error::Thrown{};
    }
    if (!proc_arg(subr, 1, a[0])) return error::Thrown{};
    CharSet* cs = cs_arg(subr, 2, a[1]);
    if (cs == nullptr) return error::Thrown{};
    Ranges out;
    if (!each_call(a[0], Ranges(cs->ranges), [&](char32_t c, Value r) {
            if (r.truthy()) out.push_back({c, c});
            return true;
        }))
        return error::Thrown{};
    out = normalize(std::move(out));
    if (Bang) {
        target->set_ranges(set_union(target->ranges, out));
        return a[2];
    }
    return make_charset(set_union(base, out));
}

Value p_count(const Value* a, std::size_t) {
    if (!proc_arg("char-set-count", 1, a[0])) return error::Thrown{};
    CharSet* cs = cs_arg("char-set-count", 2, a[1]);
    if (cs == nullptr) return error::Thrown{};
    std::int64_t count = 0;
    if (!each_call(a[0], Ranges(cs->ranges), [&](char32_t, Value r) {
            if (r.truthy()) ++count;
            return true;
        }))
        return error::Thrown{};
    return Value::integer(count);
}

template <bool Any> Value p_any_every(const Value* a, std::size_t) {
    const char* subr = Any ? "char-set-any" : "char-set-every";
    if (!proc_arg(subr, 1, a[0])) return error::Thrown{};
    CharSet* cs = cs_arg(subr, 2, a[1]);
    if (cs == nullptr) return error::Thrown{};
    Value result = Any ? kFalse : kTrue;
    if (!each_call(a[0], Ranges(cs->ranges), [&](char32_t, Value r) {
            if (Any && r.truthy()) {
                result = r;
                return false;
            }
            if (!Any && !r.truthy()) {
                result = kFalse;
                return false;
            }
            return true;
        }))
        return error::Thrown{};
    return result;
}

// The characters that an unfold collects; false on error.
bool unfold_ranges(const Value* a, Ranges& out) {
    for (int i = 0; i < 3; ++i)
        if (!proc_arg("char-set-unfold", i + 1, a[i])) return false;
    Value seed = a[3];
    while (true) {
        Value stop = eval::apply(a[0], &seed, 1);
        if (stop.failed()) return false;
        if (stop.truthy()) break;
        Value c = eval::apply(a[1], &seed, 1);
        if (c.failed()) return false;
        if (!c.is_char()) {
            error::misc("char-set-unfold", "procedure ~S returned non-char", {a[1]});
            return false;
        }
        out.push_back({c.char_value(), c.char_value()});
        seed = eval::apply(a[2], &seed, 1);
        if (seed.failed()) return false;
    }
    out = normalize(std::move(out));
    return true;
}

Value p_unfold(const Value* a, std::size_t n) {
    Ranges base;
    if (!base_arg("char-set-unfold", a, n, 4, base)) return error::Thrown{};
    Ranges r;
    if (!unfold_ranges(a, r)) return error::Thrown{};
    return make_charset(set_union(base, r));
}

Value p_unfold_x(const Value* a, std::size_t) {
    CharSet* base = mutable_arg("char-set-unfold!", 5, a[4]);
    if (base == nullptr) return error::Thrown{};
    Ranges r;
    if (!unfold_ranges(a, r)) return error::Thrown{};
    base->set_ranges(set_union(base->ranges, r));
    return a[4];
}

Value p_cursor(const Value* a, std::size_t) {
    CharSet* cs = cs_arg("char-set-cursor", 1, a[0]);
    if (cs == nullptr) return error::Thrown{};
    Value v = make_foreign<Cursor>();
    Cursor* cur = as_foreign<Cursor>(v);
    if (!cs->ranges.empty()) {
        cur->state = 1;
        cur->code_point = cs->ranges[0].first;
    }
    return v;
}

Cursor* cursor_arg(std::string_view subr, CharSet* cs, Value v) {
    Cursor* cur = as_foreign<Cursor>(v);
    if (cur == nullptr) {
        error::wrong_type(subr, 2, v);
        return nullptr;
    }
    bool valid = cur->state == 1 && cur->range_index < cs->ranges.size() &&
                 cs->ranges[cur->range_index].first <= cur->code_point &&
                 cur->code_point <= cs->ranges[cur->range_index].last;
    if (!valid) {
        error::misc(subr, "invalid character set cursor: ~A", {v});
        return nullptr;
    }
    return cur;
}

Value p_ref(const Value* a, std::size_t) {
    CharSet* cs = cs_arg("char-set-ref", 1, a[0]);
    if (cs == nullptr) return error::Thrown{};
    Cursor* cur = cursor_arg("char-set-ref", cs, a[1]);
    if (cur == nullptr) return error::Thrown{};
    return Value::character(cur->code_point);
}

Value p_cursor_next(const Value* a, std::size_t) {
    CharSet* cs = cs_arg("char-set-cursor-next", 1, a[0]);
    if (cs == nullptr) return error::Thrown{};
    Cursor* cur = cursor_arg("char-set-cursor-next", cs, a[1]);
    if (cur == nullptr) return error::Thrown{};
    if (cur->code_point < cs->ranges[cur->range_index].last) {
        ++cur->code_point;
    } else {
        ++cur->range_index;
        if (cur->range_index < cs->ranges.size()) cur->code_point = cs->ranges[cur->range_index].first;
        else cur->state = 0;
    }
    return a[1];
}

Value p_end_of(const Value* a, std::size_t) {
    Cursor* cur = as_foreign<Cursor>(a[0]);
    if (cur == nullptr) return error::wrong_type("end-of-char-set?", 1, a[0]);
    return Value::boolean(cur->state != 1);
}

} // namespace

void register_primitives() {
    standard();
    using module::defprim;
    defprim("char-set?", 1, 0, false, p_charsetp);
    defprim("char-set", 0, 0, true, p_char_set);
    defprim("char-set-copy", 1, 0, false, p_copy);
    defprim("char-set-contains?", 2, 0, false, p_contains);
    defprim("char-set-size", 1, 0, false, p_size);
    defprim("char-set-hash", 1, 1, false, p_hash);
    defprim("list->char-set", 1, 1, false, p_list_to);
    defprim("list->char-set!", 2, 0, false, p_list_to_x);
    defprim("string->char-set", 1, 1, false, p_string_to);
    defprim("string->char-set!", 2, 0, false, p_string_to_x);
    defprim("ucs-range->char-set", 2, 2, false, p_ucs_range);
    defprim("ucs-range->char-set!", 4, 0, false, p_ucs_range_x);
    defprim("->char-set", 1, 0, false, p_to_char_set);
    defprim("char-set->list", 1, 0, false, p_to_list);
    defprim("char-set->string", 1, 0, false, p_to_string);
    defprim("char-set-adjoin", 1, 0, true, adjoin_delete<true, false>);
    defprim("char-set-delete", 1, 0, true, adjoin_delete<false, false>);
    defprim("char-set-adjoin!", 1, 0, true, adjoin_delete<true, true>);
    defprim("char-set-delete!", 1, 0, true, adjoin_delete<false, true>);
    defprim("char-set-complement", 1, 0, false, p_complement<false>);
    defprim("char-set-complement!", 1, 0, false, p_complement<true>);
    defprim("char-set-union", 0, 0, true, fold_sets<Op::Union, false>);
    defprim("char-set-union!", 1, 0, true, fold_sets<Op::Union, true>);
    defprim("char-set-intersection", 0, 0, true, fold_sets<Op::Intersection, false>);
    defprim("char-set-intersection!", 1, 0, true, fold_sets<Op::Intersection, true>);
    defprim("char-set-difference", 1, 0, true, fold_sets<Op::Difference, false>);
    defprim("char-set-difference!", 1, 0, true, fold_sets<Op::Difference, true>);
    defprim("char-set-xor", 0, 0, true, fold_sets<Op::Xor, false>);
    defprim("char-set-xor!", 1, 0, true, fold_sets<Op::Xor, true>);
    defprim("char-set=", 0, 0, true, compare_chain<false>);
    defprim("char-set<=", 0, 0, true, compare_chain<true>);
    defprim("char-set-fold", 3, 0, false, p_fold);
    defprim("char-set-unfold", 4, 1, false, p_unfold);
    defprim("char-set-unfold!", 5, 0, false, p_unfold_x);
    defprim("char-set-for-each", 2, 0, false, p_for_each);
    defprim("char-set-map", 2, 0, false, p_map);
    defprim("char-set-filter", 2, 1, false, p_filter<false>);
    defprim("char-set-filter!", 3, 0, false, p_filter<true>);
    defprim("char-set-count", 2, 0, false, p_count);
    defprim("char-set-any", 2, 0, false, p_any_every<true>);
    defprim("char-set-every", 2, 0, false, p_any_every<false>);
    defprim("char-set-cursor", 1, 0, false, p_cursor);
    defprim("char-set-ref", 2, 0, false, p_ref);
    defprim("char-set-cursor-next", 2, 0, false, p_cursor_next);
    defprim("end-of-char-set?", 1, 0, false, p_end_of);
}

} // namespace kestrun_scheme::prims::charset
