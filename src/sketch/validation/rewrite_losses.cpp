// What rewriting a sketch from its song would lose: comments the writer does not write back,
// a hand-edited \score block, \relative music, << >> voices and constructs the read drops.

#include "sketch/validation/validator.hpp"

#include "sketch/syntax/syntax_highlighter.hpp"
#include "sketch/syntax/tokenizer.hpp"
#include "sketch/text/unicode_text.hpp"
#include "sketch/writer/sketch_writer.hpp"
#include "sketch/syntax/whitespace.hpp"

#include <algorithm>
#include <set>

namespace ondrel::sketch {

namespace {

// The comment with every run of white space (line breaks included) made one space and
// none at either end.
std::string normalizedComment(std::string_view comment) {
    std::string out;
    bool pendingSpace = false;
    for (const text::CharacterSpan& character : text::characters(comment)) {
        const std::string_view piece = character.in(comment);
        if (text::isWhiteSpace(piece)) {
            pendingSpace = !out.empty();
            continue;
        }
        if (pendingSpace) out += ' ';
        pendingSpace = false;
        out += piece;
    }
    return out;
}

// "% sketch: ..." and "% PHRASES: ...": data lines the writer writes from the model.
bool isDataLine(std::string_view comment) {
    if (!comment.starts_with('%')) return false;
    std::string_view rest = comment.substr(1);
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    return rest.starts_with("sketch:") || rest.starts_with("PHRASES:");
}

void appendOnce(std::vector<std::string>& items, std::string item) {
    if (std::find(items.begin(), items.end(), item) == items.end()) items.push_back(std::move(item));
}

} // namespace

std::vector<std::string> userComments(std::string_view text) {
    std::vector<std::string> comments;
    for (const SyntaxToken& token : SyntaxHighlighter::highlight(text)) {
        if (token.role != HighlightRole::dataComment && token.role != HighlightRole::plainComment) continue;
        const std::string comment = normalizedComment(text::sliceUtf16(
            text, static_cast<std::size_t>(std::max<std::int64_t>(token.utf16Range.lowerBound, 0)),
            static_cast<std::size_t>(std::max<std::int64_t>(token.utf16Range.upperBound, 0))));
        if (isDataLine(comment)) continue;
        if (comment.starts_with('%') && Tokenizer::isBarNumberText(std::string_view(comment).substr(1))) continue;
        comments.push_back(comment);
    }
    return comments;
}

std::vector<std::string> Validator::rewriteChanges(const ParseResult& result) {
    std::vector<std::string> items;
    if (!result.song) return items;
    const std::string written = writeSketch(*result.song);
    if (written == result.text) return items;

    const std::vector<std::string> kept = userComments(written);
    const std::set<std::string, std::less<>> keptSet(kept.begin(), kept.end());
    for (std::string& comment : userComments(result.text)) {
        if (!keptSet.contains(comment)) appendOnce(items, std::move(comment));
    }

    if (std::any_of(result.findings.begin(), result.findings.end(),
                    [](const Finding& finding) { return finding.code == FindingCode::handEditedScore; })) {
        appendOnce(items, "hand-edited \\score block");
    }
    for (const Finding& finding : result.findings) {
        if (finding.code != FindingCode::relativeConverted) continue;
        appendOnce(items, "\\relative track " + finding.track.value_or("") + " (written with absolute pitches)");
    }
    for (const Finding& finding : result.findings) {
        if (finding.code != FindingCode::voicesRead || finding.severity != Severity::info) continue;
        appendOnce(items, "<< >> in " + finding.track.value_or("") + " (written as voice tracks)");
    }
    const auto length = static_cast<std::int64_t>(text::utf16Length(result.text));
    for (const Finding& finding : result.findings) {
        if (finding.code != FindingCode::willBeDropped || !finding.range) continue;
        const IntRange range = *finding.range;
        if (range.upperBound > length || range.lowerBound < 0 || range.lowerBound > range.upperBound) continue;
        std::string item = collapseWhitespaceOutsideStrings(text::sliceUtf16(
            result.text, static_cast<std::size_t>(range.lowerBound), static_cast<std::size_t>(range.upperBound)));
        if (finding.bar && finding.track) {
            item += " (bar " + std::to_string(*finding.bar) + " of " + *finding.track + ")";
        } else if (finding.bar) {
            item += " (bar " + std::to_string(*finding.bar) + ")";
        }
        appendOnce(items, std::move(item));
    }
    return items;
}

} // namespace ondrel::sketch
