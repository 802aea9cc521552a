#include "sketch/writer/publish_rows.hpp"

#include "sketch/model/model_error.hpp"

#include <gtest/gtest.h>

namespace ondrel::sketch {

namespace {

Form oneBar() {
    return Form({Section{std::nullopt, Meter(4, 4), Tempo::standard(), std::nullopt, BarRange{1, 1}}},
                {SkeletonItem::bars(1, 1)});
}

Track notes(std::string name, bool voice = false, std::optional<std::string> display = std::nullopt) {
    TrackMetadata metadata;
    metadata.name = std::move(display);
    return Track(std::move(name), Track::Kind::notes, voice, metadata,
                 {Bar(1, {Event::note(Pitch("c'"), Duration::whole())})});
}

Track chords(std::string name) {
    return Track(std::move(name), Track::Kind::chords, false, {}, {Bar(1, {Event::spacer(Duration::whole())})});
}

Song songOf(std::vector<Track> tracks, std::vector<TrackGroup> groups = {}) {
    return Song::make({}, oneBar(), std::move(tracks), std::move(groups), {}, {}, {});
}

} // namespace

TEST(PublishRows, OneStaffAloneHasNoRows) {
    EXPECT_TRUE(PublishRow::rows(songOf({notes("violin")}), {}).empty());
    const auto rows = PublishRow::rows(songOf({notes("violin"), chords("harmony")}), {});
    EXPECT_EQ(rows, (std::vector<PublishRow>{PublishRow{"Violin", {"violin"}, false}}));
}

TEST(PublishRows, GroupsAndVoices) {
    const Song song = songOf({notes("rh"), notes("lh"), notes("lhTwo", true), notes("flute", false, "Flöte"),
                              notes("fluteTwo", true), chords("harmony")},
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
    const Song song = songOf({notes("lh"), notes("lhTwo", true), chords("harmony")});
    EXPECT_THROW(removingTracks(song, {"lh"}), ModelError);
    EXPECT_TRUE(PublishRow::rows(song, {"lh"}).empty());
}

} // namespace ondrel::sketch
