#pragma once

// Small songs for the phrase edit tests, read from sketch text.

#include "sketch/validation/parse_sketch.hpp"
#include "sketch/writer/sketch_writer.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace ondrel::sketch::testing {

struct Staff {
    std::string name;
    bool drums = false;
    bool chords = false;
};

// A song in 4/4 with the given form bars (e.g. "s1*8 |"), variables (phrases
// and tracks, written out) and one staff per track name.
inline Song songOf(const std::string& formBars, const std::string& variables, const std::vector<Staff>& staves) {
    std::string text = "\\version \"2.24.0\"\n\\language \"english\"\n\nform = {\n"
                       "  \\key c \\major \\time 4/4 \\tempo 4 = 120\n  " +
                       formBars + "\n}\n\n" + variables + "\n\\score {\n  <<\n";
    for (const Staff& staff : staves)
        text += std::string("    \\new ") + (staff.drums ? "DrumStaff" : staff.chords ? "ChordNames" : "Staff") + " = \"" + staff.name +
                "\" << \\form \\" + staff.name + " >>\n";
    text += "  >>\n}\n";
    ParseResult read = parseSketch(text);
    if (!read.song) {
        std::string why;
        for (const Finding& finding : read.findings) why += finding.message + "\n";
        throw std::runtime_error("the test song does not read:\n" + text + why);
    }
    return *read.song;
}

// The outcome's song written as text reads back into the same song.
inline void expectReadsBack(const Song& song) {
    const std::string text = writeSketch(song);
    const ParseResult read = parseSketch(text);
    ASSERT_TRUE(read.song) << text;
    EXPECT_EQ(*read.song, song) << text;
}

} // namespace ondrel::sketch::testing
