#include "sketch/writer/sketch_writer.hpp"

#include "sketch/model/song.hpp"
#include "sketch/writer/header_lines.hpp"

#include <gtest/gtest.h>

namespace ondrel::sketch {

namespace {

Form oneSection(std::int64_t bars, std::optional<Key> key = Key::cMajor()) {
    return Form({Section{std::nullopt, Meter(4, 4), Tempo::standard(), std::move(key), BarRange{1, bars}}},
                {SkeletonItem::bars(1, bars)});
}

Track melodyTrack(std::int64_t bars = 1, std::optional<std::string> sound = "acoustic grand") {
    TrackMetadata metadata;
    metadata.sound = std::move(sound);
    std::vector<Bar> list;
    for (std::int64_t n = 1; n <= bars; ++n) {
        list.emplace_back(n, std::vector<Event>{Event::note(Pitch("c'"), Duration::whole())});
    }
    return Track("melody", Track::Kind::notes, false, metadata, list);
}

Song checkSong() {
    SongHeader header;
    header.title = "Check";
    return Song::make(header, oneSection(1), {melodyTrack()}, {}, {}, {}, {});
}

} // namespace

TEST(SketchWriter, TheExampleWritesExactlyAsGiven) {
    const std::string expected = sketchLeadingComment() + "\n" +
                                 "\\version \"2.24.0\"\n"
                                 "\\language \"english\"\n"
                                 "\n"
                                 "\\header {\n"
                                 "  title = \"Check\"\n"
                                 "}\n"
                                 "\n"
                                 "form = {\n"
                                 "  \\key c \\major \\time 4/4 \\tempo 4 = 120\n"
                                 "  s1 |\n"
                                 "}\n"
                                 "\n"
                                 "melody = {\n"
                                 "  c'1 |\n"
                                 "}\n"
                                 "\n"
                                 "\\score {\n"
                                 "  <<\n"
                                 "    \\new Staff = \"melody\" \\with { instrumentName = \"Melody\" midiInstrument = "
                                 "\"acoustic grand\" } << \\form \\melody >>\n"
                                 "  >>\n"
                                 "  \\layout { \\context { \\Score skipBars = ##t } }\n"
                                 "}\n";
    EXPECT_EQ(writeSketch(checkSong()), expected);
}

TEST(SketchWriter, NoHeaderBlockWithoutTitleAndLyricsFollowTheirTrack) {
    Track second = melodyTrack();
    second.variableName = "second";
    const Song song = Song::make({}, oneSection(1), {melodyTrack(), second}, {},
                                 {Lyrics{"verseOne", " a ", "melody"}, Lyrics{"verseTwo", " b ", "melody"}}, {}, {});
    const auto text = writeSketch(song);
    EXPECT_NE(text.find("\\language \"english\"\n\nform = {"), std::string::npos);
    EXPECT_NE(text.find("}\n\nverseOne = \\lyricmode { a }\n\nverseTwo = \\lyricmode { b }\n\nsecond = {"),
              std::string::npos);
    EXPECT_TRUE(text.ends_with("}\n"));
    EXPECT_FALSE(text.ends_with("\n\n"));
}

TEST(SketchWriter, EngravingFormAddsPageSettings) {
    const Song song = checkSong();
    const auto print = writeEngravingSketch(song, false, 20, EngravingSettings::Remarks::foot, true);
    EXPECT_NE(print.find("\\paper {\n  indent = "), std::string::npos);
    EXPECT_EQ(print.find("tagline"), std::string::npos);
    const auto web = writeEngravingSketch(song, true, 18, EngravingSettings::Remarks::foot, true);
    EXPECT_NE(web.find("#(set-global-staff-size 18)"), std::string::npos);
    EXPECT_NE(web.find("\\header { tagline = ##f }\n\n\\score {"), std::string::npos);
    EXPECT_NE(web.find("proportionalNotationDuration"), std::string::npos);
    // The sketch form ignores every engraving option.
    SketchWriteOptions options;
    options.web = true;
    options.remarks = EngravingSettings::Remarks::commentsPage;
    options.editionNote = true;
    EXPECT_EQ(writeSketch(song, options), writeSketch(song));
}

TEST(SketchWriter, EditionNoteAndCommentsPage) {
    Song song = checkSong();
    song.tracks[0].bars[0].events[0].size = NoteSize::small;
    song.tracks[0].bars[0].events[0].remark = Remark{"Slur added", "0 . 3"};
    const auto hidden = writeEngravingSketch(song, false, 20, EngravingSettings::Remarks::hidden, true);
    EXPECT_NE(hidden.find("\\header { ondrelEditionNote = \"Editorial additions: small notes.\" }\n\n"),
              std::string::npos);
    EXPECT_EQ(hidden.find("footnote"), std::string::npos);
    const auto page = writeEngravingSketch(song, false, 20, EngravingSettings::Remarks::commentsPage, false);
    EXPECT_TRUE(page.ends_with("}\n\n\\pageBreak\n\\markuplist {\n  \\column-lines {\n    \\bold \\larger "
                               "\"Comments\"\n    \\vspace #0.5\n    \\wordwrap-string \"1 · Melody · Slur added\"\n  "
                               "}\n}\n"));
    const auto web = writeEngravingSketch(song, true, 20, EngravingSettings::Remarks::foot, true);
    EXPECT_EQ(web.find("ondrelEditionNote"), std::string::npos);
    EXPECT_NE(web.find("\\footnote"), std::string::npos);
}

} // namespace ondrel::sketch
