#include "sketch/values/track_kind.hpp"

namespace ondrel::sketch {

std::string rawValue(TrackKind kind) {
    switch (kind) {
    case TrackKind::notes: return "notes";
    case TrackKind::chords: return "chords";
    case TrackKind::drums: return "drums";
    case TrackKind::figures: return "figures";
    }
    return "notes";
}

std::string contextName(TrackKind kind) {
    switch (kind) {
    case TrackKind::notes: return "Staff";
    case TrackKind::chords: return "ChordNames";
    case TrackKind::drums: return "DrumStaff";
    case TrackKind::figures: return "FiguredBass";
    }
    return "Staff";
}

bool allowsVoices(TrackKind kind) {
    return kind == TrackKind::notes || kind == TrackKind::drums;
}

template <>
std::optional<TrackKind> fromRawValue<TrackKind>(std::string_view text) {
    for (TrackKind kind : allCases<TrackKind>()) {
        if (rawValue(kind) == text) {
            return kind;
        }
    }
    return std::nullopt;
}

template <>
std::vector<TrackKind> allCases<TrackKind>() {
    return {TrackKind::notes, TrackKind::chords, TrackKind::drums, TrackKind::figures};
}

} // namespace ondrel::sketch
