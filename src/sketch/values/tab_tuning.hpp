#pragma once

#include <string>
#include <vector>

namespace ondrel::sketch {

class Track;
struct Pitch;

// The open strings of a fretted instrument when its track is written as tablature.
struct TabTuning {
    std::string virudazaName; // the string-tuning name a tablature staff's stringTunings setting names
    std::vector<int> strings; // open-string slots (quarter tones, 96 = middle C), lowest string first

    friend bool operator==(const TabTuning&, const TabTuning&) = default;

    static const TabTuning& guitar();
    static const TabTuning& bass();

    // Whether pitches sounding together can each take a string of their own
    // within a stretch of four frets; strings are tried from the highest open
    // pitch down, without backtracking.
    bool canFinger(const std::vector<Pitch>& pitches) const;
    // Whether every note, chord and grace note of the track can be fingered; a
    // bar kept as written makes a track unplayable.
    bool canPlay(const Track& track) const;
};

} // namespace ondrel::sketch
