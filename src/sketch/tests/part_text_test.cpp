#include "sketch/writer/part_text.hpp"

#include "sketch/writer/tablature.hpp"
#include "song_builders.hpp"

#include <gtest/gtest.h>

namespace ondrel::sketch {

namespace {

Track namedNotes(std::string name, std::optional<std::string> display = std::nullopt) {
    TrackMetadata metadata;
    metadata.name = std::move(display);
    return Track(std::move(name), Track::Kind::notes, false, metadata,
                 {Bar(1, {Event::note(Pitch("c'"), Duration::whole())})});
}

Song titledSong(std::vector<Track> tracks, std::vector<TrackGroup> groups = {}, std::optional<std::string> title = {}) {
    SongHeader header;
    header.title = std::move(title);
    return Song::make(header, plainForm(1), std::move(tracks), std::move(groups), {}, {}, {});
}

} // namespace

TEST(PartText, PrintPartOfOneTrack) {
    const Song song = titledSong({namedNotes("violin", "Violin"), chordsTrack("harmony")}, {}, "Sonata");
    EXPECT_EQ(engravingText(1, song, "doc", EngravingSettings::Remarks::foot, false), std::nullopt);
    EXPECT_EQ(engravingText(2, song, "doc", EngravingSettings::Remarks::foot, false), std::nullopt);
    EXPECT_EQ(engravingText(-1, song, "doc", EngravingSettings::Remarks::foot, false), std::nullopt);
    const auto text = engravingText(0, song, "doc", EngravingSettings::Remarks::foot, false);
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->starts_with("\\version \"2.24.0\"\n\\language \"english\"\n\n\\header {\n  title = \"Sonata\"\n"
                                  "  instrument = \"Violin\"\n}\n\nform = {\n"));
    EXPECT_NE(text->find("}\n\nviolin = {\n"), std::string::npos);
    EXPECT_NE(text->find("\n\n\\score {\n  \\new Staff = \"violin\" \\with { instrumentName = \"Violin\" } << \\form "
                         "\\violin >>\n  \\layout"),
              std::string::npos);
    EXPECT_EQ(text->find("harmony"), std::string::npos);
    EXPECT_TRUE(text->ends_with("}\n"));
}

TEST(PartText, TitleFallsBackToTheDocumentName) {
    const Song untitled = titledSong({namedNotes("violin")});
    EXPECT_NE(engravingText(0, untitled, "Etude", EngravingSettings::Remarks::foot, false)->find("title = \"Etude\""),
              std::string::npos);
    EXPECT_EQ(engravingText(0, untitled, std::nullopt, EngravingSettings::Remarks::foot, false)->find("title"),
              std::string::npos);
    const Song emptyTitle = titledSong({namedNotes("violin")}, {}, "");
    EXPECT_NE(engravingText(0, emptyTitle, "Etude", EngravingSettings::Remarks::foot, false)->find("title = \"\""),
              std::string::npos);
}

TEST(PartText, PianoStaffPartAndWebPart) {
    const Song song = titledSong({namedNotes("rh", "Right Hand"), namedNotes("lh", "Left Hand"), namedNotes("flute")},
                             {TrackGroup{TrackGroup::Kind::pianoStaff, "Piano", {"rh", "lh"}}});
    const auto print = engravingText(1, song, std::nullopt, EngravingSettings::Remarks::foot, false);
    ASSERT_TRUE(print);
    EXPECT_NE(print->find("  instrument = \"Piano\"\n"), std::string::npos);
    EXPECT_NE(print->find("\\score {\n  <<\n    \\new PianoStaff \\with { instrumentName = \"Piano\" } <<\n"
                          "      \\new Staff = \"rh\" \\with { instrumentName = \"Right Hand\" } << \\form \\rh >>\n"
                          "      \\new Staff = \"lh\" \\with { instrumentName = \"Left Hand\" } << \\form \\lh >>\n"
                          "    >>\n  >>\n"),
              std::string::npos);
    const auto web = webPartText(song, {"rh", "lh"}, true, 18, EngravingSettings::Remarks::foot);
    ASSERT_TRUE(web);
    EXPECT_TRUE(web->starts_with("\\version \"2.24.0\"\n\\language \"english\"\n\n\\header { tagline = ##f }\n\n"));
    EXPECT_NE(web->find("#(set-global-staff-size 18)\n\\paper {\n"), std::string::npos);
    EXPECT_NE(web->find("proportionalNotationDuration"), std::string::npos);
    EXPECT_EQ(web->find("instrument ="), std::string::npos);
    EXPECT_EQ(webPartText(song, {"nothing"}, false, 20, EngravingSettings::Remarks::foot), std::nullopt);
}

TEST(PartText, TransposedStaffAndLyrics) {
    Track clarinet = namedNotes("clarinet");
    clarinet.metadata.transposition = Pitch("bf");
    const std::vector<Lyrics> lyrics{Lyrics{"verse", " la ", "clarinet"}};
    const std::vector<std::string> expected{
        "  \\new Staff = \"clarinet\" \\with { instrumentName = \"Clarinet\" } {",
        "    \\transposition bf",
        "    \\transpose bf c' \\new Voice = \"clarinet\" << \\form \\clarinet >>",
        "  }",
        "  \\new Lyrics \\lyricsto \"clarinet\" \\verse",
    };
    EXPECT_EQ(staffLines(clarinet, lyrics, 1, 0, TabPlan::none()), expected);
}

} // namespace ondrel::sketch
