#include "sketch/writer/track_settings_line.hpp"

#include "sketch/model/track.hpp"
#include "sketch/pitch/pitch.hpp"

#include <cassert>
#include <stdexcept>

namespace ondrel::sketch {

std::string writtenPitchName(const Pitch& pitch) {
    auto name = Pitch::vdName(pitch.letter, pitch.accidental, pitch.octave - 3);
    if (!name) {
        assert(false && "a pitch of the song has no written name");
        throw std::logic_error("a pitch of the song has no written name (letter " + std::to_string(pitch.letter) +
                               ", accidental " + std::to_string(pitch.accidental) + ", octave " +
                               std::to_string(pitch.octave) + ")");
    }
    return *name;
}

std::optional<std::string> sketchLine(const Track& track) {
    std::string items;
    auto add = [&items](const std::string& item) {
        if (!items.empty()) {
            items += ' ';
        }
        items += item;
    };
    const auto& metadata = track.metadata;
    if (metadata.range) {
        add("range=" + writtenPitchName(metadata.range->lowerBound) + "-" + writtenPitchName(metadata.range->upperBound));
    }
    if (metadata.transposition) {
        add("transposition=" + writtenPitchName(*metadata.transposition));
    }
    if (metadata.follows) {
        const auto byDefault = defaultFollows(track.kind, metadata.sound);
        if (!byDefault || *byDefault != *metadata.follows) {
            add("follows=" + rawValue(*metadata.follows));
        }
    }
    if (items.empty()) {
        return std::nullopt;
    }
    return "% sketch: " + items;
}

} // namespace ondrel::sketch
