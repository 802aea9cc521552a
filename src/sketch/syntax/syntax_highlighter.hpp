#pragma once

// Colouring roles for the tokens of sketch text, for the source editor. Works on any
// text, also half-typed, and never fails.

#include "sketch/values/enum_text.hpp"
#include "sketch/values/int_range.hpp"
#include "sketch/values/name_set.hpp"
#include "sketch/syntax/token.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ondrel::sketch {

enum class HighlightRole {
    command,
    formKeyword,
    setting,
    keyMode,
    disallowedCommand,
    unknownCommand,
    variable,
    assignment,
    noteName,
    quarterToneNoteName,
    rest,
    spacer,
    duration,
    tie,
    barCheck,
    chordQuality,
    chordBass,
    chordBrackets,
    mark,
    string,
    number,
    scheme,
    dataComment,
    plainComment,
    punctuation,
    lyricText,
    error,
};

std::string_view rawValue(HighlightRole role);
template <>
std::optional<HighlightRole> fromRawValue<HighlightRole>(std::string_view text);
template <>
std::vector<HighlightRole> allCases<HighlightRole>();

// One coloured span of text.
struct SyntaxToken {
    HighlightRole role;
    IntRange utf16Range;  // UTF-16 offsets into the highlighted text
    bool operator==(const SyntaxToken&) const = default;
};

struct SyntaxHighlighter {
    static const NameSet& formKeywords();
    static const NameSet& settingCommands();
    static const NameSet& disallowedCommands();
    static const NameSet& otherKnownCommands();

    // The spans of the text in order, not overlapping.
    static std::vector<SyntaxToken> highlight(std::string_view text);
    // The spans of an editor token list.
    static std::vector<SyntaxToken> roles(const std::vector<Token>& tokens);

    // Names assigned at the top level, less those that the score plays after \form.
    static NameSet variableNames(const std::vector<Token>& tokens);
    static bool transposesVariable(std::size_t at, const std::vector<Token>& tokens, const NameSet& variables);
    static bool isTremolo(std::size_t at, const std::vector<Token>& tokens);
    // The index of the last token of the mark whose direction token is at `after`.
    static std::size_t markEnd(std::size_t after, const std::vector<Token>& tokens);
    static std::size_t closingBrace(const std::vector<Token>& tokens, std::size_t from);
    // The spans inside a lyric text that starts at the given UTF-16 offset.
    static std::vector<SyntaxToken> lyricSpans(std::string_view text, std::int64_t start);
};

} // namespace ondrel::sketch
