#include "sketch/sourcemap/validator.hpp"

#include "sketch/text/unicode_text.hpp"

#include <string>
#include <unordered_set>

namespace ondrel::sketch {

namespace {

// The text without the characters Unicode counts as numeric.
std::string withoutNumerals(const std::string& text) {
    std::string out;
    for (const std::string& character : text::characterTexts(text)) {
        std::vector<char32_t> units = text::scalars(character);
        if (!units.empty() && text::isNumeric(units.front())) continue;
        out += character;
    }
    return out;
}

} // namespace

std::vector<Finding> Validator::validate(const ParseResult& result) {
    std::vector<Finding> findings;
    // The checks of keys, pitches, chord qualities, drum names, the score block, spans,
    // ties and unused phrases join here; without a song only the key checks can run.
    if (!result.song) return findings;
    return findings;
}

std::vector<Finding> Validator::collapseRepeats(std::vector<Finding> findings) {
    std::vector<Finding> kept;
    std::unordered_set<std::string> seen;
    for (Finding& finding : findings) {
        if (!finding.range) {
            kept.push_back(std::move(finding));
            continue;
        }
        std::string key = std::to_string(finding.range->lowerBound) + "-" +
                          std::to_string(finding.range->upperBound) + "|" +
                          std::string(rawValue(finding.code)) + "|" + withoutNumerals(finding.message);
        if (seen.insert(std::move(key)).second) kept.push_back(std::move(finding));
    }
    return kept;
}

} // namespace ondrel::sketch
