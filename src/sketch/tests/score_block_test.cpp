#include "sketch/writer/score_block.hpp"

#include <gtest/gtest.h>

namespace ondrel::sketch {

namespace {

Track track(std::string name, Track::Kind kind, bool voice = false, std::optional<std::string> sound = std::nullopt) {
    TrackMetadata metadata;
    metadata.sound = std::move(sound);
    return Track(std::move(name), kind, voice, metadata);
}

} // namespace

TEST(ScoreBlock, StaffNameModeCountsStavesOfNotesAndDrums) {
    using K = Track::Kind;
    EXPECT_EQ(staffNameMode({track("a", K::notes), track("b", K::notes, true), track("c", K::chords)}), 3);
    EXPECT_EQ(staffNameMode({track("a", K::notes), track("b", K::drums)}), 2);
    EXPECT_EQ(staffNameMode({track("a", K::notes), track("b", K::drums), track("c", K::notes), track("d", K::notes),
                             track("e", K::notes)}),
              1);
}

TEST(ScoreBlock, StaffLinesByKind) {
    using K = Track::Kind;
    EXPECT_EQ(staffLine(track("melody", K::notes), false, 0, true, true),
              "\\new Staff = \"melody\" \\with { instrumentName = \"Melody\" } \\new Voice = \"melody\" << \\form "
              "\\melody >>");
    EXPECT_EQ(staffLine(track("melody", K::notes, false, "violin"), false, 3, false, true),
              "\\new Staff = \"melody\" \\with { midiInstrument = \"violin\" } << \\form \\melody >>");
    EXPECT_EQ(staffLine(track("harmony", K::chords), true, 3, true, true),
              "\\new ChordNames = \"harmony\" \\with { chordNameExceptions = \\sketchExceptions } << \\form \\harmony "
              ">>");
    EXPECT_EQ(staffLine(track("kit", K::drums, false, "standard kit"), false, 0, true, true),
              "\\new DrumStaff = \"kit\" \\with { instrumentName = \"Kit\" } << \\form \\kit >>");
    EXPECT_EQ(staffLine(track("bass", K::figures, false, "cello"), false, 0, true, true),
              "\\new FiguredBass = \"bass\" << \\form \\bass >>");
    EXPECT_EQ(groupOpening(TrackGroup::Kind::pianoStaff, "Piano \"A\"", 0),
              "\\new PianoStaff \\with { instrumentName = \"Piano \\\"A\\\"\" } <<");
    EXPECT_EQ(groupOpening(TrackGroup::Kind::choirStaff, "Choir", 3), "\\new ChoirStaff <<");
    EXPECT_EQ(groupOpening(TrackGroup::Kind::staffGroup, std::nullopt, 0), "\\new StaffGroup <<");
}

TEST(ScoreBlock, VoicedStaffNumbersItsVoices) {
    Song song;
    song.tracks = {track("kit", Track::Kind::drums)};
    for (const auto* name : {"two", "three", "four", "five", "six"}) {
        song.tracks.push_back(track(name, Track::Kind::drums, true));
    }
    song.lyrics = {Lyrics{"words", " la ", "three"}};
    const auto lines = voicedStaffLines({0, 1, 2, 3, 4, 5}, song, 0);
    const std::vector<std::string> expected{
        "\\new DrumStaff = \"kit\" \\with { instrumentName = \"Kit\" } <<",
        "  \\form",
        "  \\new DrumVoice = \"kit\" { \\voiceOne \\kit }",
        "  \\new DrumVoice = \"two\" { \\voiceTwo \\two }",
        "  \\new DrumVoice = \"three\" { \\voiceThree \\three }",
        "  \\new DrumVoice = \"four\" { \\voiceFour \\four }",
        "  \\new DrumVoice = \"five\" { \\voiceFour \\five }",
        "  \\new DrumVoice = \"six\" { \\voiceFour \\six }",
        ">>",
        "\\new Lyrics \\lyricsto \"three\" \\words",
    };
    EXPECT_EQ(lines, expected);
}

} // namespace ondrel::sketch
