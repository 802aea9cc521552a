#include "sketch/model/lyrics.hpp"

#include "sketch/model/track.hpp"
#include "sketch/values/mark_text.hpp"

#include <algorithm>

namespace ondrel::sketch {

namespace {

// The slur mark a mark text carries, read behind tweaks, a parenthesize and a direction.
std::optional<std::string> slurToken(const std::string& mark) {
    std::string text = markWithoutTweaks(mark).text;
    if (text.size() > 1 && (text.front() == '-' || text.front() == '^' || text.front() == '_')) {
        text.erase(0, 1);
    }
    if (spanMarkTokens().contains(text)) {
        return text;
    }
    return std::nullopt;
}

} // namespace

std::vector<MusicXMLLyrics::Place> MusicXMLLyrics::places(const Track& track) {
    std::vector<Place> result;
    bool tieHeld = false;
    std::int64_t slurDepth = 0;
    for (std::size_t barIndex = 0; barIndex < track.bars.size(); ++barIndex) {
        const auto& events = track.bars[barIndex].events;
        for (std::size_t eventIndex = 0; eventIndex < events.size(); ++eventIndex) {
            const Event& event = events[eventIndex];
            const auto& kind = event.kind().value;
            if (std::holds_alternative<EventKind::Rest>(kind)) {
                tieHeld = false;
                continue;
            }
            if (!std::holds_alternative<EventKind::Note>(kind) && !std::holds_alternative<EventKind::NoteChord>(kind)) {
                continue;
            }
            if (!tieHeld && slurDepth == 0) {
                result.push_back({static_cast<std::int64_t>(barIndex), static_cast<std::int64_t>(eventIndex)});
            }
            tieHeld = event.wholeTie || std::find(event.pitchTies.begin(), event.pitchTies.end(), true) != event.pitchTies.end();
            for (const std::string& mark : event.marks) {
                const auto token = slurToken(mark);
                if (token == "(") {
                    ++slurDepth;
                } else if (token == ")" && slurDepth > 0) {
                    --slurDepth;
                }
            }
        }
    }
    return result;
}

} // namespace ondrel::sketch
