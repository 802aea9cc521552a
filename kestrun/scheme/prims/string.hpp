#pragma once
// String, character, symbol and keyword primitives, and the argument rules
// they share. Every position that Scheme code sees counts characters (Unicode
// scalar values); byte offsets are worked out afresh on every call.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "scheme/value.hpp"

namespace kestrun_scheme::prims::charset {
class CharSet;
}

namespace kestrun_scheme::prims::string {

using value::Value;

// ---- UTF-8 ----

// Byte length of a character from its lead byte.
inline std::size_t lead_len(unsigned char c) { return c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4; }
// The character at byte offset i (a lead byte) and its length.
char32_t decode_at(std::string_view s, std::size_t i, std::size_t* len = nullptr);
// The character that ends just before byte offset i, and where it starts.
char32_t decode_before(std::string_view s, std::size_t i, std::size_t* start);
void append_utf8(std::string& out, char32_t c);
bool bytes_ascii(std::string_view s);

// Number of characters of a UTF-8 text.
std::size_t char_len(std::string_view s);
// Byte offset of the n-th character (the byte length when the text is shorter).
std::size_t nth_offset(std::string_view s, std::size_t n, bool ascii);
std::size_t char_offset(std::string_view s, std::size_t n);

// Number of characters, using a known ASCII answer.
std::size_t char_count(std::string_view text, bool ascii);

// ---- argument rules ----

// The string's object, or null with wrong-type-arg (expecting "string") pending.
value::String* expect_string(std::string_view subr, std::int64_t pos, Value v);

// An index from low to high inclusive; none with the error pending.
std::optional<std::size_t> index_arg(Value v, std::uint64_t low, std::uint64_t high);

// A checked character range [start, end) of a string.
struct Range {
    Value string;
    std::size_t start = 0;
    std::size_t end = 0;
    // The text is in its one-byte form: positions in bytes() are character positions.
    bool ascii = false;
    // The UTF-8 of the range (made once for a wide text).
    std::string_view bytes() const;
    mutable std::string rendered;
    mutable bool has_rendered = false;
};

// start/end at a[k], a[k+1] against the text; false with the error pending.
bool range_args(const value::Text& text, const Value* a, std::size_t n, std::size_t k, Range& r);
// The string a[i] with its range from a[k], a[k+1].
std::optional<Range> string_range_arg(std::string_view subr, const Value* a, std::size_t n, std::size_t i,
                                      std::size_t k);

// Appends the character's UTF-8; false with "Wrong type (expecting character)".
bool push_char_arg(std::string& buf, std::string_view subr, Value v);
// Appends the string's text; false with the error under "string-append".
bool push_string_arg(std::string& buf, Value v);

// Replaces the characters [first, end) of the string with the UTF-8 bytes, or
// with the characters of a text.
void replace_chars(Value string, std::size_t first, std::size_t end, std::string_view bytes);
void replace_chars(Value string, std::size_t first, std::size_t end, const value::Text& with);

// True when the chain of pairs starting at v never ends.
bool circular(Value v);

// True when the optional argument a[i] was left out.
inline bool absent(const Value* a, std::size_t n, std::size_t i) { return i >= n || a[i] == value::kUndefined; }

// ---- one-character case rules ----

char32_t char_upcase(char32_t c);
char32_t char_downcase(char32_t c);
char32_t char_titlecase(char32_t c);
// A letter for title casing: ASCII letters, and char-set:letter above.
bool is_case_letter(char32_t c);

void upcase_into(std::string_view text, std::string& out);
void downcase_into(std::string_view text, std::string& out);
void titlecase_into(std::string_view text, std::string& out, bool& inside_word);
void capitalize_first_into(std::string_view text, std::string& out, bool& first_done);

// Case-insensitive ordering: -1, 0 or 1.
int compare_ci(std::string_view a, std::string_view b);

// ---- character matchers ----

struct CharMatcher {
    enum class Kind { Char, Set, Pred } kind = Kind::Char;
    char32_t ch = 0;
    const charset::CharSet* set = nullptr;
    Value object; // the procedure
};

std::optional<CharMatcher> matcher_arg(std::string_view subr, std::int64_t pos, Value v);
// 1 satisfied, 0 not, -1 an error raised by the predicate.
int matches(const CharMatcher& m, char32_t c);

void register_primitives();

} // namespace kestrun_scheme::prims::string
