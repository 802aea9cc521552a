#include "sketch/syntax/note_name_ranges.hpp"

#include "sketch/pitch/entry_text.hpp"
#include "sketch/syntax/syntax_highlighter.hpp"

namespace ondrel::sketch {

std::vector<IntRange> noteNameRanges(std::string_view text) {
    std::vector<IntRange> ranges;
    for (const auto& token : SyntaxHighlighter::highlight(text)) {
        if (token.role == HighlightRole::noteName || token.role == HighlightRole::quarterToneNoteName) {
            ranges.push_back(token.utf16Range);
        }
    }
    return ranges;
}

std::string noteNameDisplayText(std::string_view text) {
    return replacingNoteNames(text, noteNameRanges(text));
}

} // namespace ondrel::sketch
