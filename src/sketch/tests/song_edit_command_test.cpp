#include "sketch/edit/apply_command.hpp"
#include "sketch/edit/song_edit_command.hpp"
#include "sketch/grid/grid_error.hpp"
#include "grid_refusal.hpp"
#include "song_builders.hpp"

#include <gtest/gtest.h>

namespace ondrel::sketch {
namespace {

Track wholeNoteTrack(const std::string& name, std::int64_t count = 2) {
    return Track(name, TrackKind::notes, false, {}, wholeNotes(count));
}

// Four notes tracks, the middle two grouped.
Song fourTracks() {
    Song song;
    song.form = plainForm(2);
    song.tracks = {wholeNoteTrack("lead"), wholeNoteTrack("alto"), wholeNoteTrack("tenor"), wholeNoteTrack("bass")};
    song.groups = {TrackGroup{TrackGroup::Kind::choirStaff, "Choir", {"alto", "tenor"}}};
    song.validate();
    return song;
}

std::vector<std::string> order(const Song& song) {
    std::vector<std::string> names;
    for (const Track& t : song.tracks) names.push_back(t.variableName);
    return names;
}

TEST(SongEditCommand, EqualityAndOutcomeConstruction) {
    auto step = [](std::optional<std::string> grid) {
        return SongEditCommand::setStep(StepContent::rest(), "lead", 1, 0, std::move(grid));
    };
    EXPECT_NE(step(std::nullopt), step("4 quarters"));
    EXPECT_EQ(step("4 quarters"), step("4 quarters"));
    EXPECT_NE(SongEditCommand::renameGroup(0, std::nullopt), SongEditCommand::renameGroup(0, ""));
    EXPECT_NE(SongEditCommand::usePhrase("Riff", "lead", {1, 2}, std::nullopt),
              SongEditCommand::usePhrase("Riff", "lead", {1, 2}, PhraseTransposition::make("c", "d")));

    EditOutcome outcome(fourTracks(), "Did it");
    EXPECT_EQ(outcome.remarksRemoved, 0);
    EXPECT_TRUE(outcome.droppedPartialTies.empty());
    EditOutcome changed = outcome;
    changed.remarksRemoved = 2;
    EXPECT_NE(changed, outcome);
    changed.remarksRemoved = 0;
    EXPECT_EQ(changed, outcome);
}

TEST(SongEditCommand, TrackAndGroupSummaries) {
    const Song song = fourTracks();
    struct Case {
        SongEditCommand command;
        std::string summary;
        std::vector<std::string> tracks;
    };
    const std::vector<Case> cases = {
        {SongEditCommand::removeTrack("bass"), "Removed bass", {"lead", "alto", "tenor"}},
        {SongEditCommand::moveTrack("lead", 0), "Moved lead down", {"lead", "alto", "tenor", "bass"}},
        {SongEditCommand::moveTrack("bass", -1), "Moved bass up", {"lead", "bass", "alto", "tenor"}},
        {SongEditCommand::moveTrack("lead", 1), "Moved lead down", {"alto", "tenor", "lead", "bass"}},
        {SongEditCommand::moveGroup(0, -1), "Moved group 1 up", {"alto", "tenor", "lead", "bass"}},
        {SongEditCommand::ungroup(0), "Ungrouped group 1", {"lead", "alto", "tenor", "bass"}},
        {SongEditCommand::renameGroup(0, "Voices"), "Renamed group 1 to Voices", {"lead", "alto", "tenor", "bass"}},
        {SongEditCommand::renameGroup(0, std::nullopt), "Cleared the name of group 1",
         {"lead", "alto", "tenor", "bass"}},
        {SongEditCommand::groupTracks({"bass", "tenor", "alto"}, TrackGroup::Kind::staffGroup, "Low"),
         "Grouped bass, tenor, alto", {"lead", "alto", "tenor", "bass"}},
        {SongEditCommand::setTrackMetadata(TrackMetadata{"Tune", {}, {}, {}, {}}, "lead"),
         "Changed the settings of lead", {"lead", "alto", "tenor", "bass"}},
        {SongEditCommand::setHeader(SongHeader{"Song", {}}), "Changed the song settings",
         {"lead", "alto", "tenor", "bass"}},
    };
    for (const Case& c : cases) {
        EditOutcome outcome = c.command.apply(song);
        EXPECT_EQ(outcome.summary, c.summary);
        EXPECT_EQ(order(outcome.song), c.tracks) << c.summary;
        EXPECT_FALSE(outcome.followReport || outcome.rebarReport || outcome.phraseChange);
    }
    EXPECT_EQ(fourTracks(), song);

    EditOutcome moved = SongEditCommand::moveTrack("lead", 1).apply(song);
    EXPECT_EQ(moved.song.groups.front().members, (std::vector<std::string>{"alto", "tenor"}));
    EditOutcome out = SongEditCommand::moveTrack("tenor", 1).apply(song);
    EXPECT_TRUE(out.song.groups.empty()) << "a member stepping out dissolves a two-member group";
    EXPECT_EQ(SongEditCommand::renameGroup(0, "").apply(song).song.groups.front().name, std::nullopt);
    EXPECT_EQ(SongEditCommand::setHeader(SongHeader{"Song", {}}).apply(song).song.header.title, "Song");
}

TEST(SongEditCommand, Refusals) {
    const Song song = fourTracks();
    const std::vector<std::pair<SongEditCommand, std::string>> cases = {
        {SongEditCommand::removeTrack("Lead"), "There is no track named \"Lead\"."},
        {SongEditCommand::groupTracks({"lead", "x", "y"}, TrackGroup::Kind::staffGroup, std::nullopt),
         "There is no track named \"x\"."},
        {SongEditCommand::groupTracks({"bass", "lead"}, TrackGroup::Kind::staffGroup, std::nullopt),
         "StaffGroup of lead, bass: its tracks must be next to each other, in track order"},
        {SongEditCommand::moveTrack("lead", -1), "Track 1 cannot move that way."},
        {SongEditCommand::moveTrack("bass", 1), "Track 4 cannot move that way."},
        {SongEditCommand::moveTrack("lead", std::numeric_limits<std::int64_t>::min()), "Track 1 cannot move that way."},
        {SongEditCommand::ungroup(1), "There is no group 2."},
        {SongEditCommand::moveGroup(-1, 1), "There is no group 0."},
        {SongEditCommand::renameGroup(std::numeric_limits<std::int64_t>::max(), "x"),
         "There is no group 9223372036854775808."},
        {SongEditCommand::setHeader(SongHeader{std::nullopt, {{"title", "x"}}}),
         "\\header field \"title\" is not allowed: a field starting with sketch belongs to an earlier Ondrel (convert "
         "the file with brennic), and a field is named with letters only."},
    };
    for (const auto& [command, sentence] : cases) EXPECT_EQ(refusal(command, song), sentence);
}

TEST(SongEditCommand, BarRangeText) {
    EXPECT_EQ(barRangeText(3, 6), "bars 3\u20136");
    EXPECT_EQ(barRangeText(3, 3), "bar 3");
}

} // namespace
} // namespace ondrel::sketch
