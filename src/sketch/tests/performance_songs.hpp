#pragma once

// Small songs for the performance tests, read from sketch text.

#include "sketch/validation/parse_sketch.hpp"

#include <stdexcept>
#include <string>
#include <vector>

namespace ondrel::sketch {

struct StaffText {
    std::string name;
    std::string sound; // midiInstrument, or empty
    std::string music;
    std::string mode;  // "" for notes, "\\drummode", "\\chordmode"
};

// A song of the given staves under one form body (key, time, tempo and the skeleton).
inline Song performedSong(const std::string& form, const std::vector<StaffText>& staves) {
    std::string text = "\\version \"2.24.0\"\n\\language \"english\"\nform = {\n  \\key c \\major " + form + "\n}\n\n";
    for (const StaffText& staff : staves)
        text += staff.name + " = " + (staff.mode.empty() ? "" : staff.mode + " ") + "{\n  " + staff.music + "\n}\n\n";
    text += "\\score {\n  <<\n";
    for (const StaffText& staff : staves) {
        std::string context = "Staff";
        if (staff.mode == "\\drummode") context = "DrumStaff";
        if (staff.mode == "\\chordmode") context = "ChordNames";
        text += "    \\new " + context + " = \"" + staff.name + "\"";
        if (!staff.sound.empty()) text += " \\with { midiInstrument = \"" + staff.sound + "\" }";
        text += " << \\form \\" + staff.name + " >>\n";
    }
    text += "  >>\n}\n";
    ParseResult read = parseSketch(text);
    if (!read.song) throw std::runtime_error("does not read:\n" + text);
    return *read.song;
}

} // namespace ondrel::sketch
