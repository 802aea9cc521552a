// Character primitives and the one-character case rules.

#include <string>
#include <unordered_map>

#include <unicode/uchar.h>

#include "scheme/error.hpp"
#include "scheme/prims/charset.hpp"
#include "scheme/prims/string.hpp"
#include "scheme/prims/string_prims.hpp"

namespace kestrun_scheme::prims::string {

using namespace value;

// ---- case rules ----

char32_t char_upcase(char32_t c) {
    if (c < 128) return (c >= 'a' && c <= 'z') ? c - 32 : c;
    // The simple mapping: characters whose full uppercase has several
    // characters (ß, the Greek iota-subscript letters ...) keep their
    // one-character form from the simple table.
    return static_cast<char32_t>(u_toupper(static_cast<UChar32>(c)));
}

char32_t char_downcase(char32_t c) {
    if (c < 128) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    // U+0130 is the only character with a longer full lowercase; its first
    // character, i, is also its simple lowercase.
    return static_cast<char32_t>(u_tolower(static_cast<UChar32>(c)));
}

char32_t char_titlecase(char32_t c) {
    if (c >= 0x1C4 && c <= 0x1C6) return 0x1C5;
    if (c >= 0x1C7 && c <= 0x1C9) return 0x1C8;
    if (c >= 0x1CA && c <= 0x1CC) return 0x1CB;
    if (c >= 0x1F1 && c <= 0x1F3) return 0x1F2;
    if ((c >= 0x10D0 && c <= 0x10FA) || (c >= 0x10FD && c <= 0x10FF)) return c;
    return char_upcase(c);
}

bool is_case_letter(char32_t c) {
    if (c < 128) return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    return charset::standard().letter->contains(c);
}

namespace {
template <class F> void map_into(std::string_view text, std::string& out, F&& f) {
    for (std::size_t i = 0; i < text.size();) {
        unsigned char b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            out += static_cast<char>(f(b));
            ++i;
            continue;
        }
        std::size_t len = 0;
        char32_t c = decode_at(text, i, &len);
        append_utf8(out, f(c));
        i += len;
    }
}
} // namespace

void upcase_into(std::string_view text, std::string& out) { map_into(text, out, char_upcase); }
void downcase_into(std::string_view text, std::string& out) { map_into(text, out, char_downcase); }

void titlecase_into(std::string_view text, std::string& out, bool& inside) {
    map_into(text, out, [&](char32_t c) {
        if (!is_case_letter(c)) {
            inside = false;
            return c;
        }
        if (inside) return char_downcase(c);
        inside = true;
        return char_titlecase(c);
    });
}

void capitalize_first_into(std::string_view text, std::string& out, bool& first_done) {
    map_into(text, out, [&](char32_t c) {
        if (!is_case_letter(c)) return c;
        if (first_done) return char_downcase(c);
        first_done = true;
        return char_upcase(c);
    });
}

int compare_ci(std::string_view a, std::string_view b) {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        std::size_t la = 0;
        std::size_t lb = 0;
        char32_t ca = char_downcase(decode_at(a, i, &la));
        char32_t cb = char_downcase(decode_at(b, j, &lb));
        if (ca != cb) return ca < cb ? -1 : 1;
        i += la;
        j += lb;
    }
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}

// ---- primitives ----

Value p_charp(const Value* a, std::size_t) { return Value::boolean(a[0].is_char()); }

Value p_char_to_integer(const Value* a, std::size_t) {
    if (!a[0].is_char()) return error::wrong_type_expecting("char->integer", 1, "character", a[0]);
    return Value::fixnum(static_cast<std::int64_t>(a[0].char_value()));
}

Value p_integer_to_char(const Value* a, std::size_t) {
    if (a[0].is_fixnum()) {
        std::int64_t c = a[0].fixnum_value();
        if (c >= 0 && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF)) return Value::character(static_cast<char32_t>(c));
    }
    return error::out_of_range_value("integer->char", a[0]);
}

namespace {

enum class Rel { Eq, Lt, Gt, Le, Ge };

template <Rel R, bool Ci> Value char_compare(const Value* a, std::size_t n) {
    static const char* const NAMES[2][5] = {{"char=?", "char<?", "char>?", "char<=?", "char>=?"},
                                            {"char-ci=?", "char-ci<?", "char-ci>?", "char-ci<=?", "char-ci>=?"}};
    const char* subr = NAMES[Ci ? 1 : 0][static_cast<int>(R)];
    if (!a[0].is_char()) return error::wrong_type_expecting(subr, 1, "character", a[0]);
    auto key = [](Value v) { return Ci ? char_upcase(v.char_value()) : v.char_value(); };
    for (std::size_t i = 1; i < n; ++i) {
        if (!a[i].is_char()) return error::wrong_type_expecting(subr, static_cast<std::int64_t>(i + 1), "character", a[i]);
        char32_t x = key(a[i - 1]);
        char32_t y = key(a[i]);
        bool ok = R == Rel::Eq ? x == y : R == Rel::Lt ? x < y : R == Rel::Gt ? x > y : R == Rel::Le ? x <= y : x >= y;
        if (!ok) return kFalse;
    }
    return kTrue;
}

template <char32_t (*F)(char32_t)> Value char_case(const Value* a, const char* subr) {
    if (!a[0].is_char()) return error::wrong_type_expecting(subr, 1, "character", a[0]);
    return Value::character(F(a[0].char_value()));
}

Value classify(const Value* a, const char* subr, bool (*ascii)(char32_t), bool (*wide)(char32_t)) {
    if (!a[0].is_char()) return error::wrong_type_expecting(subr, 1, "character", a[0]);
    char32_t c = a[0].char_value();
    return Value::boolean(c < 128 ? ascii(c) : wide(c));
}

bool ascii_upper(char32_t c) { return c >= 'A' && c <= 'Z'; }
bool ascii_lower(char32_t c) { return c >= 'a' && c <= 'z'; }
bool ascii_alpha(char32_t c) { return ascii_upper(c) || ascii_lower(c); }
bool ascii_digit(char32_t c) { return c >= '0' && c <= '9'; }
bool ascii_space(char32_t c) { return (c >= 9 && c <= 13) || c == ' '; }

// ---- names ----

// The loose-matching key of a character name: case, spaces, underscores and
// medial hyphens do not count.
std::string loose_key(std::string_view name) {
    std::string key;
    auto alnum = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    };
    for (std::size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        if (c == ' ' || c == '_' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') continue;
        if (c == '-' && i > 0 && i + 1 < name.size() && alnum(name[i - 1]) && alnum(name[i + 1])) continue;
        key += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
    }
    return key;
}

// Short and control names that the name tables themselves do not carry.
const struct {
    const char* name;
    char32_t code;
} ALIASES[] = {
    {"NUL", 0x00},  {"SOH", 0x01},  {"STX", 0x02},  {"ETX", 0x03},  {"EOT", 0x04},  {"ENQ", 0x05},
    {"ACK", 0x06},  {"BEL", 0x07},  {"BS", 0x08},   {"HT", 0x09},   {"TAB", 0x09},  {"LF", 0x0A},
    {"NL", 0x0A},   {"EOL", 0x0A},  {"LINE FEED", 0x0A}, {"NEW LINE", 0x0A}, {"END OF LINE", 0x0A},
    {"VT", 0x0B},   {"FF", 0x0C},   {"CR", 0x0D},   {"SO", 0x0E},   {"SI", 0x0F},   {"DLE", 0x10},
    {"DC1", 0x11},  {"DC2", 0x12},  {"DC3", 0x13},  {"DC4", 0x14},  {"NAK", 0x15},  {"SYN", 0x16},
    {"ETB", 0x17},  {"CAN", 0x18},  {"EOM", 0x19},  {"SUB", 0x1A},  {"ESC", 0x1B},  {"FS", 0x1C},
    {"GS", 0x1D},   {"RS", 0x1E},   {"US", 0x1F},   {"SP", 0x20},   {"DEL", 0x7F},  {"NBSP", 0xA0},
    {"SHY", 0xAD},  {"CGJ", 0x34F}, {"NNBSP", 0x202F}, {"MMSP", 0x205F}, {"ZWSP", 0x200B},
    {"ZWNJ", 0x200C}, {"ZWJ", 0x200D}, {"LRM", 0x200E}, {"RLM", 0x200F}, {"LRE", 0x202A},
    {"RLE", 0x202B}, {"PDF", 0x202C}, {"LRO", 0x202D}, {"RLO", 0x202E}, {"WJ", 0x2060},
    {"BOM", 0xFEFF}, {"ZWNBSP", 0xFEFF}, {"VS1", 0xFE00}, {"VS16", 0xFE0F},
    {"CHARACTER TABULATION", 0x09}, {"LINE TABULATION", 0x0B}, {"FORM FEED", 0x0C},
    {"CARRIAGE RETURN", 0x0D}, {"NULL", 0x00}, {"ESCAPE", 0x1B}, {"DELETE", 0x7F},
    {"NEXT LINE", 0x85}, {"NO-BREAK SPACE", 0xA0},
};

struct NameIndex {
    std::unordered_map<std::string, char32_t> by_key;
};

UBool add_name(void* context, UChar32 code, UCharNameChoice, const char* name, int32_t length) {
    auto* index = static_cast<NameIndex*>(context);
    index->by_key.emplace(loose_key(std::string_view(name, static_cast<std::size_t>(length))), static_cast<char32_t>(code));
    return true;
}

const NameIndex& name_index() {
    static const NameIndex INDEX = [] {
        NameIndex idx;
        UErrorCode status = U_ZERO_ERROR;
        u_enumCharNames(0, 0x110000, add_name, &idx, U_UNICODE_CHAR_NAME, &status);
        status = U_ZERO_ERROR;
        u_enumCharNames(0, 0x110000, add_name, &idx, U_CHAR_NAME_ALIAS, &status);
        for (const auto& a : ALIASES) idx.by_key.emplace(loose_key(a.name), a.code);
        return idx;
    }();
    return INDEX;
}

} // namespace

Value p_char_eq(const Value* a, std::size_t n) { return char_compare<Rel::Eq, false>(a, n); }
Value p_char_lt(const Value* a, std::size_t n) { return char_compare<Rel::Lt, false>(a, n); }
Value p_char_gt(const Value* a, std::size_t n) { return char_compare<Rel::Gt, false>(a, n); }
Value p_char_le(const Value* a, std::size_t n) { return char_compare<Rel::Le, false>(a, n); }
Value p_char_ge(const Value* a, std::size_t n) { return char_compare<Rel::Ge, false>(a, n); }
Value p_char_ci_eq(const Value* a, std::size_t n) { return char_compare<Rel::Eq, true>(a, n); }
Value p_char_ci_lt(const Value* a, std::size_t n) { return char_compare<Rel::Lt, true>(a, n); }
Value p_char_ci_gt(const Value* a, std::size_t n) { return char_compare<Rel::Gt, true>(a, n); }
Value p_char_ci_le(const Value* a, std::size_t n) { return char_compare<Rel::Le, true>(a, n); }
Value p_char_ci_ge(const Value* a, std::size_t n) { return char_compare<Rel::Ge, true>(a, n); }

Value p_char_upcase(const Value* a, std::size_t) { return char_case<char_upcase>(a, "char-upcase"); }
Value p_char_downcase(const Value* a, std::size_t) { return char_case<char_downcase>(a, "char-downcase"); }
Value p_char_titlecase(const Value* a, std::size_t) { return char_case<char_titlecase>(a, "char-titlecase"); }

Value p_char_alphabetic(const Value* a, std::size_t) {
    return classify(a, "char-alphabetic?", ascii_alpha, [](char32_t c) { return charset::standard().letter->contains(c); });
}
Value p_char_numeric(const Value* a, std::size_t) {
    return classify(a, "char-numeric?", ascii_digit, [](char32_t c) { return charset::standard().digit->contains(c); });
}
Value p_char_whitespace(const Value* a, std::size_t) {
    return classify(a, "char-whitespace?", ascii_space,
                    [](char32_t c) { return charset::standard().whitespace->contains(c); });
}
Value p_char_upper_case(const Value* a, std::size_t) {
    return classify(a, "char-upper-case?", ascii_upper,
                    [](char32_t c) { return charset::standard().upper_case->contains(c); });
}
Value p_char_lower_case(const Value* a, std::size_t) {
    return classify(a, "char-lower-case?", ascii_lower,
                    [](char32_t c) { return charset::standard().lower_case->contains(c); });
}
Value p_char_is_both(const Value* a, std::size_t) {
    return classify(a, "char-is-both?", ascii_alpha, [](char32_t c) {
        return charset::standard().upper_case->contains(c) || charset::standard().lower_case->contains(c);
    });
}

Value p_char_to_formal_name(const Value* a, std::size_t) {
    if (!a[0].is_char()) return error::wrong_type("char->formal-name", 1, a[0]);
    char buf[256];
    UErrorCode status = U_ZERO_ERROR;
    std::int32_t len = u_charName(static_cast<UChar32>(a[0].char_value()), U_UNICODE_CHAR_NAME, buf, sizeof buf, &status);
    if (U_FAILURE(status) || len <= 0) return kFalse;
    return Value::str(std::string_view(buf, static_cast<std::size_t>(len)));
}

Value p_formal_name_to_char(const Value* a, std::size_t) {
    if (!is_string(a[0])) return error::wrong_type_expecting("formal-name->char", 1, "string", a[0]);
    std::string_view text = string_view_of(a[0]);
    std::string key = loose_key(text);
    // The one name whose hyphen is significant under loose matching.
    if (key == "HANGULJUNGSEONGOE") {
        std::string upper;
        for (char c : text) upper += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
        if (upper.find("O-E") != std::string::npos) return Value::character(0x1180);
        return Value::character(0x116C);
    }
    const auto& idx = name_index().by_key;
    auto it = idx.find(key);
    if (it == idx.end()) return kFalse;
    return Value::character(it->second);
}

} // namespace kestrun_scheme::prims::string
