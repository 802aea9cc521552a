#pragma once

#include "sketch/model/event_editorial.hpp"
#include "sketch/values/fraction.hpp"

#include <cstdint>
#include <map>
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

// How many remarks the song holds for each track and text, keyed by the
// track's variable name, U+0001 and the remark's text.
std::map<std::string, std::int64_t> remarkCounts(const Song& song);

// How many remarks of `before` the song `after` an edit no longer holds. A
// remark that moves within its track or changes only its offset is not
// counted; one whose text changes or that moves to another track is.
std::int64_t removedRemarkCount(const Song& before, const Song& after);

} // namespace ondrel::sketch
