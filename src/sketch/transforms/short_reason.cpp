#include "sketch/transforms/short_reason.hpp"

#include "sketch/transforms/derive.hpp"
#include "sketch/grid/grid_error.hpp"

#include <array>
#include <string_view>
#include <utility>

namespace ondrel::sketch {

namespace {

// The staff limit named by the sentence that refuses a derived track.
const std::string& staffLimitPattern() {
    static const std::string pattern = "already has " + std::to_string(Song::maxStaves()) + " staves";
    return pattern;
}

} // namespace

std::string ShortReason::phrase(const std::string& refusal) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 20> rows{{
        {"are not in the song", "not in the song"},
        {"is kept as written", "kept bar"},
        {"Select steps inside the use", "crosses a phrase use"},
        {"Drum hits have no pitch", "drums have no pitch"},
        {"No scale guidance", "no scale"},
        {"has no octave", "chords have no octave"},
        {"are a use of", "part of a phrase use"},
        {"would run past the section", "runs past the section"},
        {"detach it first", "would overwrite a phrase use"},
        {"detach them first", "would overwrite a phrase use"},
        {"is not as long as bar", "bar lengths differ"},
        {"is tied out of bar", "tied into the next bar"},
        {"Shift-click or Shift-arrow", "nothing selected"},
        {"Add a Chords track first", "no chords track"},
        {"The chords track has no chords", "no chords yet"},
        {"", ""},  // the staff limit, below
        {"in the selection", "none in the selection"},
        {"already has a remark", "has a remark"},
        {"There is no remark", "no remark"},
        {"first voice", "first voice only"},
    }};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i == 15) {
            if (refusal.find(staffLimitPattern()) != std::string::npos)
                return std::to_string(Song::maxStaves()) + " staves already";
            continue;
        }
        if (refusal.find(rows[i].first) != std::string::npos) return std::string(rows[i].second);
    }
    if (!refusal.empty() && refusal.back() == '.') return refusal.substr(0, refusal.size() - 1);
    return refusal;
}

std::string ShortReason::menuTitle(const std::string& title, const std::optional<std::string>& refusal) {
    if (!refusal) return title;
    return title + " \u2014 " + phrase(*refusal);
}

std::optional<std::string> ShortReason::transformPhrase(const Transform& transform, const TransformAdvice& advice) {
    if (std::optional<std::string> refusal = advice.refusal(transform)) return phrase(*refusal);
    return std::nullopt;
}

std::optional<std::string> ShortReason::derivePhrase(const Song& song) {
    if (std::optional<GridError> refusal = deriveCheck(song)) return phrase(refusal->errorDescription());
    return std::nullopt;
}

std::string ShortReason::transformTitle(const std::string& title, const Transform& transform,
                                        const TransformAdvice& advice) {
    std::optional<std::string> refusal = advice.refusal(transform);
    if (std::holds_alternative<Transform::Sequence>(transform.value) && !refusal) return advice.sequence.title(title);
    return menuTitle(title, refusal);
}

} // namespace ondrel::sketch
