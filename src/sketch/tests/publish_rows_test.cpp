#include "sketch/writer/publish_rows.hpp"

#include "sketch/values/model_error.hpp"
#include "sketch/writer/sketch_writer.hpp"
#include "song_builders.hpp"

#include <gtest/gtest.h>

namespace ondrel::sketch {

namespace {

Track voicedNotes(std::string name, bool voice = false, std::optional<std::string> display = std::nullopt) {
    TrackMetadata metadata;
    metadata.name = std::move(display);
    return Track(std::move(name), Track::Kind::notes, voice, metadata,
                 {Bar(1, {Event::note(Pitch("c'"), Duration::whole())})});
}

Song groupedSong(std::vector<Track> tracks, std::vector<TrackGroup> groups = {}) {
    return Song::make({}, plainForm(1), std::move(tracks), std::move(groups), {}, {}, {});
}

} // namespace

TEST(PublishRows, OneStaffAloneHasNoRows) {
    EXPECT_TRUE(PublishRow::rows(groupedSong({voicedNotes("violin")}), {}).empty());
    const auto rows = PublishRow::rows(groupedSong({voicedNotes("violin"), chordsTrack("harmony")}), {});
    EXPECT_EQ(rows, (std::vector<PublishRow>{PublishRow{"Violin", {"violin"}, false}}));
}

TEST(PublishRows, GroupsAndVoices) {
    const Song song = groupedSong({voicedNotes("rh"), voicedNotes("lh"), voicedNotes("lhTwo", true), voicedNotes("flute", false, "Flöte"),
                              voicedNotes("fluteTwo", true), chordsTrack("harmony")},
                             {TrackGroup{TrackGroup::Kind::pianoStaff, std::nullopt, {"rh", "lh", "lhTwo"}}});
    const auto rows = PublishRow::rows(song, {});
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (PublishRow{"Rh, Lh", {"rh", "lh", "lhTwo"}, true}));
    EXPECT_EQ(rows[1], (PublishRow{"Flöte", {"flute", "fluteTwo"}, false}));
    EXPECT_EQ(rows[0].id(), "rh,lh,lhTwo");
    EXPECT_NE(std::hash<PublishRow>{}(rows[0]), std::hash<PublishRow>{}(rows[1]));

    // Leaving out one of two members removes the group; the other stands alone.
    const auto reduced = removingTracks(song, {"lh", "lhTwo"});
    EXPECT_TRUE(reduced.groups.empty());
    EXPECT_EQ(PublishRow::rows(song, {"lh", "lhTwo"}).front(), (PublishRow{"Rh", {"rh"}, false}));
    EXPECT_EQ(removingTracks(song, {}), song);
}

TEST(PublishRows, ARemovalThatBreaksTheSongGivesNoRows) {
    // The voice track would be left without its staff.
    const Song song = groupedSong({voicedNotes("lh"), voicedNotes("lhTwo", true), chordsTrack("harmony")});
    EXPECT_THROW(removingTracks(song, {"lh"}), ModelError);
    EXPECT_TRUE(PublishRow::rows(song, {"lh"}).empty());
}

TEST(PublishRows, WebPartsAndThePublishingSource) {
    const Song song = groupedSong({voicedNotes("violin"), voicedNotes("cello"), chordsTrack("harmony")});
    ParseResult read("text");
    read.song = song;
    const auto parts = WebPart::parts(read, {});
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[1].row, (PublishRow{"Cello", {"cello"}, false}));
    const auto text = parts[1].text(16);
    EXPECT_NE(text.find("#(set-global-staff-size 16)"), std::string::npos);
    EXPECT_NE(text.find("\\new Staff = \"cello\""), std::string::npos);
    EXPECT_EQ(text.find("\\new Staff = \"violin\""), std::string::npos);
    EXPECT_EQ((WebPart{song, PublishRow{"Figures", {"figures"}, false}}.text(20)), "");

    EXPECT_EQ(publishingSource(read, false, {"cello"}, 20, EngravingSettings::Remarks::foot, false),
              writeEngravingSketch(removingTracks(song, {"cello"}), false, 20, EngravingSettings::Remarks::foot,
                                   false));
    EXPECT_EQ(publishingSource(read, true, {}, 20, EngravingSettings::Remarks::foot, false),
              writeEngravingSketch(song, true, 20, EngravingSettings::Remarks::foot, false));
    EXPECT_EQ(publishingSource(read, false, {"nobody", "violin", "cello"}, 20, EngravingSettings::Remarks::foot, false),
              writeEngravingSketch(removingTracks(song, {"violin", "cello"}), false, 20,
                                   EngravingSettings::Remarks::foot, false));

    read.findings.emplace_back(1, std::nullopt, "kept", Severity::warning, FindingCode::willBeDropped);
    EXPECT_TRUE(WebPart::parts(read, {}).empty());
    EXPECT_EQ(publishingSource(ParseResult("x"), false, {}, 20, EngravingSettings::Remarks::foot, false),
              std::nullopt);
}

} // namespace ondrel::sketch
