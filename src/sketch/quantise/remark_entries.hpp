#pragma once

#include "sketch/model/event_editorial.hpp"
#include "sketch/model/fraction.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace ondrel::sketch {

struct Song;

// One editorial remark of a song and where its note stands.
struct RemarkEntry {
    std::string track;     // the track's variable name
    std::string trackName; // the name shown for the track
    std::int64_t bar = 1;
    Fraction onset;         // from the start of the bar
    std::int64_t voice = 0; // 0 for the bar's own events, k for its k-th extra voice
    Remark remark;

    bool operator==(const RemarkEntry&) const = default;
};

// Every remark of the song: tracks in song order, bars by ascending number,
// within a bar by onset and then by voice.
std::vector<RemarkEntry> remarkEntries(const Song& song);

} // namespace ondrel::sketch
