#include "sketch/writer/staff_names.hpp"

#include <gtest/gtest.h>

namespace ondrel::sketch {

namespace {

Track staffTrack(std::string variable, std::optional<std::string> name, Track::Kind kind = Track::Kind::notes) {
    TrackMetadata metadata;
    metadata.name = std::move(name);
    return Track(std::move(variable), kind, false, metadata);
}

const std::vector<std::string> letterLines{
    "  paper-width = 215.9\\mm",
    "  paper-height = 279.4\\mm",
    "  top-margin = 15\\mm",
    "  bottom-margin = 15\\mm",
    "  left-margin = 15\\mm",
    "  right-margin = 15\\mm",
    "  ragged-bottom = ##f",
    "  ragged-last-bottom = ##t",
    "  print-page-number = ##t",
    "  print-first-page-number = ##t",
    "  first-page-number = 1",
    "  oddHeaderMarkup = ##f",
    "  evenHeaderMarkup = ##f",
    "  oddFooterMarkup = \\markup { \\fill-line { \\fromproperty #'page:page-number-string } }",
    "  evenFooterMarkup = \\markup { \\fill-line { \\fromproperty #'page:page-number-string } }",
    "  bookTitleMarkup = ##f",
    "  scoreTitleMarkup = ##f",
};

} // namespace

TEST(StaffNames, NameSettingByMode) {
    const Track violin = staffTrack("violin", "Violin \"I\"");
    EXPECT_EQ(instrumentNameSetting(violin, 0), "instrumentName = \"Violin \\\"I\\\"\"");
    EXPECT_EQ(instrumentNameSetting(violin, 2), instrumentNameSetting(violin, 0));
    EXPECT_EQ(instrumentNameSetting(violin, 3), std::nullopt);
    const Track drums = staffTrack("kit", std::nullopt, Track::Kind::drums);
    EXPECT_EQ(instrumentNameSetting(drums, 1), "instrumentName = \"Dr.\" shortInstrumentName = \"Dr.\"");
    EXPECT_EQ(instrumentNameSetting(staffTrack("melody", ""), 0), "instrumentName = \"Melody\"");
}

TEST(StaffNames, Indents) {
    const std::vector<Track> figures{staffTrack("bass", std::nullopt, Track::Kind::figures)};
    EXPECT_EQ(nameIndents(0, figures, {}), (NameIndents{6.8, 6.8}));
    EXPECT_EQ(nameIndents(1, {staffTrack("a", "Ab", Track::Kind::chords)}, {}), (NameIndents{6.8, 6.8}));
    const std::vector<Track> strings{staffTrack("violin", "Violin I"), staffTrack("cello", "Cello")};
    EXPECT_EQ(nameIndents(2, strings, {}), (NameIndents{14.8, 0}));
    EXPECT_EQ(nameIndents(3, strings, {}), (NameIndents{0, 0}));
    EXPECT_EQ(nameIndents(7, strings, {}), (NameIndents{0, 0}));
    // A piano staff inside a staff group: depth 2 adds 5 mm; a group name counts as a name.
    const std::vector<TrackGroup> groups{TrackGroup{TrackGroup::Kind::staffGroup, "Keyboards and more", {"violin", "cello"}},
                                         TrackGroup{TrackGroup::Kind::pianoStaff, std::nullopt, {"violin", "cello"}}};
    EXPECT_DOUBLE_EQ(nameIndents(2, strings, groups).indent, 18 * 1.6 + 2 + 5);
    Song song;
    song.tracks = strings;
    EXPECT_DOUBLE_EQ(nameIndent(song, true), 14.8);
}

TEST(StaffNames, PaperBlock) {
    EXPECT_TRUE(paperBlock(std::nullopt, std::nullopt, false, {}).empty());
    EXPECT_EQ(paperBlock(12.3, std::nullopt, false, {}),
              (std::vector<std::string>{"\\paper {", "  indent = 12.3\\mm", "  short-indent = 12.3\\mm", "}"}));
    EXPECT_EQ(paperBlock(12.3, 20.0, false, {"indent"}),
              (std::vector<std::string>{"\\paper {", "  short-indent = 20.0\\mm", "}"}));
    auto letter = paperBlock(std::nullopt, std::nullopt, true, {});
    ASSERT_EQ(letter.size(), letterLines.size() + 2);
    EXPECT_EQ(std::vector<std::string>(letter.begin() + 1, letter.end() - 1), letterLines);
    EXPECT_EQ(millimetreText(20), "20.0");
    EXPECT_EQ(millimetreText(0), "0.0");
}

TEST(StaffNames, StaffSizeLines) {
    Song song;
    song.tracks = {staffTrack("violin", "Violin I"), staffTrack("cello", "Cello")};
    auto lines = staffSizeLines(song, 2, true, 18);
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "#(set-global-staff-size 18)");
    EXPECT_EQ(lines[1], "\\paper {");
    EXPECT_EQ(lines[2], "  indent = 14.8\\mm");
    EXPECT_EQ(lines[3], "  short-indent = 0.0\\mm");
    EXPECT_EQ(lines.size(), 5 + letterLines.size());
    // In print a kept \paper block that sets the indent keeps it from being written twice.
    song.keptBlocks = {KeptBlock{KeptBlock::Anchor::beforeScore, "\\paper {\n  indent = 3\\mm\n}"}};
    EXPECT_EQ(staffSizeLines(song, 2, false, 20),
              (std::vector<std::string>{"\\paper {", "  short-indent = 0.0\\mm", "}"}));
}

TEST(StaffNames, ProportionalNotationGoesIntoTheLastLayoutBlock) {
    const std::string block = "    \\context {\n"
                              "      \\Score\n"
                              "      proportionalNotationDuration = #(if (>= (cadr (vd:version)) 25) 1/8 "
                              "(vd:make-moment 1/8))\n"
                              "      \\override SpacingSpanner.uniform-stretching = ##t\n"
                              "    }\n";
    const std::string twoLayouts = "\\score {\n  \\layout { a }\n  \\layout {\n    b\n  }\n}";
    EXPECT_EQ(addingProportionalNotation(twoLayouts),
              "\\score {\n  \\layout { a }\n  \\layout {\n    b\n  \n" + block + "  }\n}");
    const std::string none = "\\score {\n  { c'1 } % \\layout { }\n  \"\\layout {\"\n}";
    EXPECT_EQ(addingProportionalNotation(none),
              "\\score {\n  { c'1 } % \\layout { }\n  \"\\layout {\"\n  \\layout {\n" + block + "  }\n}");
    const std::string schemeBrace = "\\score { \\layout { #\\{ } }";
    EXPECT_EQ(addingProportionalNotation(schemeBrace), "\\score { \\layout { #\\{ \n" + block + "  } }");
}

} // namespace ondrel::sketch
