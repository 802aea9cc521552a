#pragma once

// Songs for edit tests, read from small sketches or the sketch fixtures, and the check
// that an edited song writes into text that reads back into it.

#include "sketch/validation/parse_sketch.hpp"
#include "sketch/writer/sketch_writer.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace ondrel::sketch {

// A sketch with one notes track "melody" (and a chords track "harmony" when given) under the
// given form body.
inline Song sketch(const std::string& form, const std::string& melody, const std::string& chords = "") {
    std::string text = "\\version \"2.24.0\"\n\\language \"english\"\nform = {\n  \\key c \\major " + form +
                       "\n}\n\nmelody = {\n  " + melody + "\n}\n\n";
    if (!chords.empty()) text += "harmony = \\chordmode {\n  " + chords + "\n}\n\n";
    text += "\\score {\n  <<\n";
    if (!chords.empty()) text += "    \\new ChordNames = \"harmony\" << \\form \\harmony >>\n";
    text += "    \\new Staff = \"melody\" << \\form \\melody >>\n  >>\n}\n";
    ParseResult read = parseSketch(text);
    if (!read.song) throw std::runtime_error("does not read:\n" + text);
    return *read.song;
}

// The song of a sketch text that must read.
inline Song readSong(const std::string& text) {
    ParseResult result = parseSketch(text);
    if (!result.song) throw std::runtime_error("the sketch does not read:\n" + text);
    return *result.song;
}

// The index of the track of that variable name, which must be there.
inline std::int64_t indexOfTrack(const Song& song, const std::string& name) {
    for (std::size_t i = 0; i < song.tracks.size(); ++i)
        if (song.tracks[i].variableName == name) return static_cast<std::int64_t>(i);
    throw std::runtime_error("no track " + name);
}

inline Song fixture(const std::string& name) {
    std::ifstream in(std::string(ONDREL_TEST_FIXTURES) + "/sketches/" + name);
    std::stringstream text;
    text << in.rdbuf();
    ParseResult read = parseSketch(text.str());
    if (!read.song) throw std::runtime_error(name + " does not read");
    return *read.song;
}

// The song must write into text that reads back into it.
inline void expectReadsBack(const Song& song) {
    const std::string text = writeSketch(song);
    const ParseResult read = parseSketch(text);
    ASSERT_TRUE(read.song) << text;
    EXPECT_EQ(*read.song, song) << text;
}

} // namespace ondrel::sketch
