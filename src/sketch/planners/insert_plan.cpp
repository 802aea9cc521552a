#include "sketch/planners/insert_plan.hpp"

#include "sketch/text/unicode_text.hpp"

#include <algorithm>

namespace ondrel::sketch {

std::u16string SourceReplacement::apply(const std::vector<SourceReplacement>& replacements,
                                        std::u16string_view units) {
    std::u16string out;
    out.reserve(units.size());
    const auto length = static_cast<std::int64_t>(units.size());
    std::int64_t at = 0;
    for (const SourceReplacement& replacement : replacements) {
        const std::int64_t lower = std::clamp<std::int64_t>(replacement.range.lowerBound, at, length);
        const std::int64_t upper = std::clamp<std::int64_t>(replacement.range.upperBound, lower, length);
        out.append(units.substr(static_cast<std::size_t>(at), static_cast<std::size_t>(lower - at)));
        out += text::toUtf16(replacement.text);
        at = upper;
    }
    out.append(units.substr(static_cast<std::size_t>(at)));
    return out;
}

std::string SourceReplacement::apply(const std::vector<SourceReplacement>& replacements, std::string_view text) {
    return text::fromUtf16(apply(replacements, std::u16string_view(text::toUtf16(text))));
}

std::int64_t SourceReplacement::map(std::int64_t offset, const std::vector<SourceReplacement>& replacements) {
    std::int64_t shift = 0;
    for (const SourceReplacement& replacement : replacements) {
        if (offset < replacement.range.upperBound) {
            if (replacement.range.lowerBound < offset) return replacement.range.lowerBound + shift;
            return offset + shift;
        }
        shift += static_cast<std::int64_t>(text::utf16Length(replacement.text)) - replacement.range.count();
    }
    return offset + shift;
}

std::int64_t SourceReplacement::start(std::size_t index, const std::vector<SourceReplacement>& replacements) {
    if (index >= replacements.size()) return 0;
    std::int64_t shift = 0;
    for (std::size_t i = 0; i < index; ++i) {
        shift += static_cast<std::int64_t>(text::utf16Length(replacements[i].text)) - replacements[i].range.count();
    }
    return replacements[index].range.lowerBound + shift;
}

std::optional<SourceReplacement> SourceReplacement::combined(const std::vector<SourceReplacement>& replacements,
                                                             std::string_view text) {
    if (replacements.empty()) return std::nullopt;
    const std::u16string units = text::toUtf16(text);
    const auto length = static_cast<std::int64_t>(units.size());
    const std::int64_t lower = std::clamp<std::int64_t>(replacements.front().range.lowerBound, 0, length);
    const std::int64_t upper = std::clamp<std::int64_t>(replacements.back().range.upperBound, lower, length);
    std::vector<SourceReplacement> shifted = replacements;
    for (SourceReplacement& replacement : shifted) {
        replacement.range.lowerBound -= lower;
        replacement.range.upperBound -= lower;
    }
    const std::u16string_view stretch =
        std::u16string_view(units).substr(static_cast<std::size_t>(lower), static_cast<std::size_t>(upper - lower));
    return SourceReplacement{IntRange{lower, upper}, text::fromUtf16(apply(shifted, stretch))};
}

std::int64_t willBeDroppedCount(const ParseResult& parse) {
    return std::count_if(parse.findings.begin(), parse.findings.end(),
                         [](const Finding& finding) { return finding.code == FindingCode::willBeDropped; });
}

std::string escapeMarkupText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const text::CharacterSpan& character : text::characters(text)) {
        const std::string_view piece = character.in(text);
        if (piece == "\"" || piece == "\\") {
            out += '\\';
            out += piece;
        } else if (piece == "\n" || piece == "\r" || piece == "\r\n") {
            out += ' ';
        } else {
            out += piece;
        }
    }
    return out;
}

} // namespace ondrel::sketch
