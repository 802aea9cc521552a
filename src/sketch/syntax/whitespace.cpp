#include "sketch/syntax/whitespace.hpp"

#include "sketch/text/unicode_text.hpp"

namespace ondrel::sketch {

std::string collapseWhitespaceOutsideStrings(std::string_view text) {
    std::string out;
    bool inString = false;
    bool escape = false;
    bool pendingSpace = false;
    for (const text::CharacterSpan& span : text::characters(text)) {
        std::string_view character = span.in(text);
        if (inString) {
            out += character;
            if (escape) {
                escape = false;
            } else if (character == "\\") {
                escape = true;
            } else if (character == "\"") {
                inString = false;
            }
            continue;
        }
        if (text::isWhiteSpace(character) || text::isLineBreak(character)) {
            pendingSpace = !out.empty();
            continue;
        }
        if (pendingSpace) out += ' ';
        out += character;
        pendingSpace = false;
        if (character == "\"") inString = true;
    }
    return out;
}

} // namespace ondrel::sketch
