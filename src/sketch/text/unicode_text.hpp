#pragma once

// The one place where sketch text is measured. Text is held as UTF-8; positions are
// counted in several units and each function says which one it takes and gives:
//   byte offsets   - into the UTF-8 string,
//   UTF-16 offsets - code units, as ranges into sketch text are exchanged,
//   scalar indices - Unicode scalar values,
//   characters     - extended grapheme clusters (CR LF is one character).
// Invalid UTF-8 is read as U+FFFD, one replacement per maximal invalid subsequence, in
// every function alike, so the units always agree with each other.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ondrel::sketch::text {

inline constexpr char32_t replacementCharacter = 0xFFFD;

// One scalar decoded at a byte offset: its value (U+FFFD when invalid), how many bytes it
// takes (at least 1) and whether the bytes were valid UTF-8.
struct DecodedScalar {
    char32_t scalar = 0;
    std::size_t length = 0;
    bool valid = true;
};

// Decodes the scalar starting at `byteOffset` (which must be < text.size()).
DecodedScalar decodeScalar(std::string_view text, std::size_t byteOffset);

bool isValidUtf8(std::string_view text);
// The text with each invalid sequence replaced by U+FFFD.
std::string repairedUtf8(std::string_view text);
void appendScalar(std::string& out, char32_t scalar);
std::vector<char32_t> scalars(std::string_view text);

std::u16string toUtf16(std::string_view text);
// Lone surrogates become U+FFFD.
std::string fromUtf16(std::u16string_view text);

std::size_t utf16Length(std::string_view text);
std::size_t scalarCount(std::string_view text);
std::size_t characterCount(std::string_view text);

// The two halves of a UTF-16 surrogate pair.
inline bool isHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
inline bool isLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }
// Offset conversions. A byte offset inside a scalar counts as the start of that scalar; a
// byte offset past the end is clamped to the end.
std::size_t utf16OffsetOfByte(std::string_view text, std::size_t byteOffset);
std::size_t scalarIndexOfByte(std::string_view text, std::size_t byteOffset);
// The index of the character that holds the byte (the character count at the end).
std::size_t characterIndexOfByte(std::string_view text, std::size_t byteOffset);

// The byte offset where a unit starts; none past the end, or for a UTF-16 offset that
// falls between the two halves of a surrogate pair.
std::optional<std::size_t> byteOffsetOfUtf16(std::string_view text, std::size_t utf16Offset);
std::optional<std::size_t> byteOffsetOfScalar(std::string_view text, std::size_t scalarIndex);
std::optional<std::size_t> byteOffsetOfCharacter(std::string_view text, std::size_t characterIndex);

// The text of the UTF-16 range [begin, end), clamped to the text. A range edge that splits a
// surrogate pair leaves a lone half, which decodes as U+FFFD.
std::string sliceUtf16(std::string_view text, std::size_t begin, std::size_t end);

// One character (grapheme cluster) of a text with its place in every unit.
struct CharacterSpan {
    std::size_t byteOffset = 0;
    std::size_t byteLength = 0;
    std::size_t utf16Offset = 0;
    std::size_t utf16Length = 0;
    std::size_t scalarIndex = 0;
    std::size_t scalarLength = 0;
    char32_t firstScalar = 0;

    std::string_view in(std::string_view text) const { return text.substr(byteOffset, byteLength); }
};

// The characters of a text in order.
std::vector<CharacterSpan> characters(std::string_view text);
// The first `count` characters of a text; the whole text when it is shorter.
std::string leadingCharacters(std::string_view text, std::size_t count);
// The characters of a text as separate strings.
std::vector<std::string> characterTexts(std::string_view text);
// The byte offsets where characters start, followed by text.size().
std::vector<std::size_t> characterBoundaries(std::string_view text);

// Unicode properties of scalars.
bool isWhiteSpace(char32_t scalar);    // White_Space
bool isLetter(char32_t scalar);        // general category L*
bool isNumeric(char32_t scalar);       // general category N*
bool isDecimalDigit(char32_t scalar);  // general category Nd
bool isAlphanumeric(char32_t scalar);  // L* or N*
bool isUppercase(char32_t scalar);     // Uppercase property
bool isLowercase(char32_t scalar);     // Lowercase property
// The scalars that end a line: U+000A-U+000D, U+0085, U+2028, U+2029.
bool isLineBreak(char32_t scalar);

// A character is white space / a line break when its first scalar is.
bool isWhiteSpace(std::string_view character);
bool isLineBreak(std::string_view character);
bool isUppercase(std::string_view character);
bool isLowercase(std::string_view character);

// The text without leading and trailing White_Space.
std::string_view trimmedWhiteSpace(std::string_view text);

// Unicode lower- and upper-casing (full case mapping, root locale: "ß" becomes "SS").
std::string lowercased(std::string_view text);
std::string uppercased(std::string_view text);

} // namespace ondrel::sketch::text
