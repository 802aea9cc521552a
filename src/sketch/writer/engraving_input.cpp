#include "sketch/writer/engraving_input.hpp"

#include "sketch/model/movements.hpp"
#include "sketch/text/unicode_text.hpp"
#include "sketch/writer/chord_name_exceptions.hpp"
#include "sketch/writer/header_lines.hpp"
#include "sketch/writer/movement_pieces.hpp"
#include "sketch/writer/sketch_writer.hpp"
#include "sketch/writer/staff_names.hpp"

#include <algorithm>

namespace ondrel::sketch {

namespace {

bool hasError(const ParseResult& result) {
    return std::any_of(result.findings.begin(), result.findings.end(),
                       [](const Finding& finding) { return finding.severity == Severity::error; });
}

void endWithLineFeed(std::string& text) {
    if (text.empty() || text.back() != '\n') {
        text += '\n';
    }
}

} // namespace

std::optional<std::string> engravingSource(const ParseResult& result, bool editionNote) {
    if (hasError(result) || !result.song) {
        return std::nullopt;
    }
    std::string text = textWithMovementScores(result).value_or(result.text);
    if (editionNote) {
        if (const auto note = sketch::editionNote(*result.song, std::nullopt)) {
            endWithLineFeed(text);
            text += joinLines(editionNoteHeaderLines(note)) + "\n";
        }
    }
    return text;
}

std::optional<std::string> textWithMovementScores(const ParseResult& result) {
    if (!result.song || !hasMovements(*result.song) || result.sourceMap.scores.empty()) {
        return std::nullopt;
    }
    const auto movementText =
        MovementSplit::movementText(*result.song, chordNameExceptionLines(*result.song).has_value());
    if (!movementText) {
        return std::nullopt;
    }
    const auto units = text::toUtf16(result.text);
    const auto range = result.sourceMap.scores.front().range;
    const auto length = static_cast<std::int64_t>(units.size());
    const auto lower = std::clamp<std::int64_t>(range.lowerBound, 0, length);
    const auto upper = std::clamp<std::int64_t>(range.upperBound, lower, length);
    std::u16string replaced = units.substr(0, static_cast<std::size_t>(lower));
    replaced += text::toUtf16(*movementText);
    replaced += units.substr(static_cast<std::size_t>(upper));
    return text::fromUtf16(replaced);
}

bool needsTextKept(const ParseResult& result) {
    return std::any_of(result.findings.begin(), result.findings.end(), [](const Finding& finding) {
        return finding.code == FindingCode::handEditedScore || finding.code == FindingCode::willBeDropped;
    });
}

std::optional<std::string> engravingText(const ParseResult& result, bool web, int staffSize,
                                         EngravingSettings::Remarks remarks, bool editionNote) {
    if (!result.song) {
        return std::nullopt;
    }
    if (!needsTextKept(result)) {
        return writeEngravingSketch(*result.song, web, staffSize, remarks, editionNote);
    }
    std::string text = result.text;
    if (web) {
        auto units = text::toUtf16(text);
        const auto length = static_cast<std::int64_t>(units.size());
        std::vector<IntRange> blocks;
        for (const auto& score : result.sourceMap.scores) {
            const auto range = score.range;
            if (range.lowerBound >= 0 && range.lowerBound < range.upperBound && range.upperBound <= length &&
                units[static_cast<std::size_t>(range.upperBound - 1)] == u'}') {
                blocks.push_back(range);
            }
        }
        std::sort(blocks.begin(), blocks.end(),
                  [](const IntRange& a, const IntRange& b) { return a.lowerBound > b.lowerBound; });
        for (const auto& range : blocks) {
            const auto start = static_cast<std::size_t>(range.lowerBound);
            const auto count = static_cast<std::size_t>(range.count());
            const auto block = text::fromUtf16(units.substr(start, count));
            units.replace(start, count, text::toUtf16(addingProportionalNotation(block)));
        }
        text = text::fromUtf16(units);
    }
    endWithLineFeed(text);
    std::vector<std::string> closing =
        paperBlock(nameIndent(*result.song, true), std::nullopt, web, std::set<std::string>{});
    if (web) {
        closing.emplace_back("\\header { tagline = ##f }");
    }
    return text + "\n" + joinLines(closing) + "\n";
}

} // namespace ondrel::sketch
