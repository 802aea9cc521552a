#pragma once

#include <string>
#include <vector>

namespace ondrel::sketch {

// The open strings of a fretted instrument when its track is written as tablature.
struct TabTuning {
    std::string virudazaName; // the string-tuning name a tablature staff's stringTunings setting names
    std::vector<int> strings; // open-string slots (quarter tones, 96 = middle C), lowest string first

    friend bool operator==(const TabTuning&, const TabTuning&) = default;

    static const TabTuning& guitar();
    static const TabTuning& bass();
};

} // namespace ondrel::sketch
