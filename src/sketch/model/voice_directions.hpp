#pragma once

#include "sketch/values/fraction.hpp"
#include "sketch/values/vd_text.hpp"

#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace ondrel::sketch {

class Track;
struct Form;
struct Song;

// An event of a track: the 0-based index in the track's bars and in that bar's events.
struct EventAddress {
    std::int64_t bar = 0;
    std::int64_t event = 0;

    friend bool operator==(const EventAddress&, const EventAddress&) = default;
    friend auto operator<=>(const EventAddress&, const EventAddress&) = default;
};

// The direction to write at events of one track, in address order.
using DirectionMap = std::map<EventAddress, VoiceDirection>;
// Direction maps by track index.
using SongDirectionMap = std::map<std::int64_t, DirectionMap>;

// Voice directions of tracks that share a staff: a track is written with
// "\oneVoice" wherever the other tracks of its staff leave at least a beat of
// room (only spacers, or nothing timed), and returns to its own direction when
// they come back.
struct VoiceDirections {
    // One timed event of a track, placed in whole notes from the track's start.
    struct Placed {
        EventAddress address;
        Fraction onset;
        Fraction end;
        bool spacer = false;  // a spacer outside a bar kept as written
        bool blocked = false; // not written event by event (kept bar, phrase use, unfold)

        bool operator==(const Placed&) const = default;
    };

    // Every track of a staff of two or more tracks, by track index.
    static SongDirectionMap inferred(const Song& song);
    // The map of staff member k, given the staff's tracks in staff order.
    static DirectionMap inferred(std::int64_t member, const std::vector<const Track*>& staff, const Form& form);
    // What to write for a track: the inferred directions overlaid with the events'
    // stored ones; empty for a track alone on its staff. The song-wide map is
    // computed here when not given.
    static DirectionMap directions(std::int64_t track, const Song& song,
                                   const SongDirectionMap* inferredMap = nullptr);
    // barOnsets holds the onset of each bar and, last, the total length.
    static std::vector<Placed> placements(const Track& track, const std::vector<Fraction>& barOnsets);
    static Fraction beat(const Fraction& at, const std::vector<Fraction>& barOnsets, const Form& form);
    // Onsets of bar numbers 1...bars, followed by the total.
    static std::vector<Fraction> barOnsets(std::int64_t bars, const Form& form);
};

// The direction a member of a staff opens with: voiceOne, voiceTwo, voiceThree,
// then voiceFour for every later member.
VoiceDirection ownDirection(std::int64_t member);

// The 0-based bar indices that a phrase use or an unfold of the track covers.
std::vector<bool> nonLiteralBarIndices(const Track& track);

} // namespace ondrel::sketch
