#include "sketch/writer/chord_name_exceptions.hpp"

#include "sketch/model/song.hpp"

#include <gtest/gtest.h>

namespace ondrel::sketch {

namespace {

Event chordEvent(std::vector<std::string_view> names) {
    std::vector<Pitch> pitches;
    for (const auto name : names) {
        pitches.emplace_back(name);
    }
    return Event::chord(std::move(pitches), Duration::whole());
}

Song harmonySong(Track::Kind kind, std::vector<Event> events, std::vector<BarVoice> voices = {}) {
    Song song;
    Bar bar(1, std::move(events));
    bar.voices = std::move(voices);
    song.tracks = {Track("harmony", kind, false, {}, {bar})};
    return song;
}

} // namespace

TEST(ChordNameExceptions, UsedShapesAndTheirBlock) {
    const auto song = harmonySong(Track::Kind::chords, {chordEvent({"d'", "f'", "a''"}), chordEvent({"e", "gqs", "b"}),
                                                     chordEvent({"c'", "eqf'", "g'", "bf'"}), chordEvent({"c", "eqf", "g"})});
    EXPECT_EQ(chordNameExceptionShapes(song), (std::vector<std::vector<std::int64_t>>{{0, 7, 14}, {0, 7, 14, 20}}));
    const std::vector<std::string> expected{
        "sketchChordNames = {",
        "  <c eqf g>1-\\markup { \"neu\" }",
        "  <c eqf g bf>1-\\markup { \"neu\" \\super \"7\" }",
        "}",
        "sketchExceptions = #(append (sequential-music-to-chord-exceptions sketchChordNames #t) ignatzekExceptions)",
    };
    EXPECT_EQ(chordNameExceptionLines(song), expected);
}

TEST(ChordNameExceptions, OnlyQuarterToneChordsOfChordsTracksInTheTable) {
    EXPECT_EQ(chordNameExceptionLines(harmonySong(Track::Kind::notes, {chordEvent({"c", "eqf", "g"})})), std::nullopt);
    EXPECT_EQ(chordNameExceptionLines(harmonySong(Track::Kind::chords, {chordEvent({"c", "e", "g"})})), std::nullopt);
    EXPECT_EQ(chordNameExceptionLines(harmonySong(Track::Kind::chords, {chordEvent({"c", "eqs", "g"})})), std::nullopt);
    const BarVoice voice(Fraction(0), {chordEvent({"c", "eqf", "g"})});
    EXPECT_EQ(chordNameExceptionLines(harmonySong(Track::Kind::chords, {Event::rest(Duration::whole())}, {voice})),
              std::nullopt);
    EXPECT_EQ(chordNameExceptionLines(Song{}), std::nullopt);
}

} // namespace ondrel::sketch
