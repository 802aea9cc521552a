#include "sketch/writer/part_text.hpp"

#include "sketch/writer/tablature.hpp"

#include <gtest/gtest.h>

namespace ondrel::sketch {

namespace {

Form oneBar() {
    return Form({Section{std::nullopt, Meter(4, 4), Tempo::standard(), std::nullopt, BarRange{1, 1}}},
                {SkeletonItem::bars(1, 1)});
}

Track notes(std::string name, std::optional<std::string> display = std::nullopt) {
    TrackMetadata metadata;
    metadata.name = std::move(display);
    return Track(std::move(name), Track::Kind::notes, false, metadata,
                 {Bar(1, {Event::note(Pitch("c'"), Duration::whole())})});
}

Track chords(std::string name) {
    return Track(std::move(name), Track::Kind::chords, false, {}, {Bar(1, {Event::spacer(Duration::whole())})});
}

Song songOf(std::vector<Track> tracks, std::vector<TrackGroup> groups = {}, std::optional<std::string> title = {}) {
    SongHeader header;
    header.title = std::move(title);
    return Song::make(header, oneBar(), std::move(tracks), std::move(groups), {}, {}, {});
}

} // namespace

TEST(PartText, PrintPartOfOneTrack) {
    const Song song = songOf({notes("violin", "Violin"), chords("harmony")}, {}, "Sonata");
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
    const Song untitled = songOf({notes("violin")});
    EXPECT_NE(engravingText(0, untitled, "Etude", EngravingSettings::Remarks::foot, false)->find("title = \"Etude\""),
              std::string::npos);
    EXPECT_EQ(engravingText(0, untitled, std::nullopt, EngravingSettings::Remarks::foot, false)->find("title"),
              std::string::npos);
    const Song emptyTitle = songOf({notes("violin")}, {}, "");
    EXPECT_NE(engravingText(0, emptyTitle, "Etude", EngravingSettings::Remarks::foot, false)->find("title = \"\""),
              std::string::npos);
}

TEST(PartText, PianoStaffPartAndWebPart) {
    const Song song = songOf({notes("rh", "Right Hand"), notes("lh", "Left Hand"), notes("flute")},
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
    Track clarinet = notes("clarinet");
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
