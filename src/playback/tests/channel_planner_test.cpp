#include "playback/channel_planner.hpp"

#include <gtest/gtest.h>

namespace ondrel::playback {
namespace {

sketch::PerformedNote plannedNote(double cents, double start = 0, sketch::TrackKind kind = sketch::TrackKind::notes) {
    return sketch::PerformedNote("t", "T", kind, sketch::Instrument(std::nullopt, kind), start, 0.5, cents, 90);
}

std::vector<double> equalTemperament() {
    std::vector<double> table(128);
    for (std::size_t key = 0; key < table.size(); ++key) table[key] = static_cast<double>(key) * 100;
    return table;
}

TEST(ChannelPlanner, NoNotesNoChannels) {
    EXPECT_EQ(ChannelPlanner::plan({}, 0, std::nullopt, 4), ChannelPlanner::Plan{});
}

TEST(ChannelPlanner, EqualTemperamentNeedsOneChannel) {
    const ChannelPlanner::Plan plan =
        ChannelPlanner::plan({plannedNote(6000), plannedNote(6400, 1), plannedNote(6000, 2)}, 0, std::nullopt, 4);
    EXPECT_EQ(plan.channelCount, 1);
    EXPECT_EQ(plan.tables, std::vector<std::vector<double>>{equalTemperament()});
    EXPECT_EQ(plan.keyOfNote, (std::vector<std::int64_t>{60, 64, 60}));
    EXPECT_TRUE(plan.mistuned.empty());
}

TEST(ChannelPlanner, QuarterTonesTakeAnotherChannel) {
    const ChannelPlanner::Plan plan =
        ChannelPlanner::plan({plannedNote(6000), plannedNote(6050, 1), plannedNote(6075, 2)}, 0, std::nullopt, 4);
    EXPECT_EQ(plan.channelCount, 2);
    EXPECT_EQ(plan.channelOfNote, (std::vector<std::int64_t>{0, 1, 0}));
    EXPECT_EQ(plan.keyOfNote, (std::vector<std::int64_t>{60, 60, 61}));
    EXPECT_EQ(plan.tables[1][60], 6050);
    EXPECT_EQ(plan.tables[0][61], 6075);
}

TEST(ChannelPlanner, BeyondTheLimitTheNearestChannelPlaysMistuned) {
    std::vector<sketch::PerformedNote> notes;
    for (double cents : {6000.0, 6010.0, 6020.0, 6030.0, 6012.0, 6012.0}) notes.push_back(plannedNote(cents, static_cast<double>(notes.size())));
    const ChannelPlanner::Plan plan = ChannelPlanner::plan(notes, 0, std::nullopt, 4);
    EXPECT_EQ(plan.channelCount, 4);
    EXPECT_EQ(plan.channelOfNote, (std::vector<std::int64_t>{0, 1, 2, 3, 1, 1}));
    EXPECT_EQ(plan.mistuned, (std::set<std::int64_t>{4, 5}));
    EXPECT_EQ(plan.tables[1][60], 6010);

    const ChannelPlanner::Plan single = ChannelPlanner::plan(notes, 0, std::nullopt, 0);
    EXPECT_EQ(single.channelCount, 1);
    EXPECT_EQ(single.mistuned, (std::set<std::int64_t>{1, 2, 3, 4, 5}));
}

TEST(ChannelPlanner, PitchesOffTheKeyboardAreClampedAndMistuned) {
    const ChannelPlanner::Plan plan = ChannelPlanner::plan({plannedNote(13000), plannedNote(-40, 1)}, 0, std::nullopt, 4);
    EXPECT_EQ(plan.keyOfNote, (std::vector<std::int64_t>{127, 0}));
    EXPECT_EQ(plan.tables[0][127], 12700);
    EXPECT_EQ(plan.tables[0][0], 0);
    EXPECT_EQ(plan.mistuned, (std::set<std::int64_t>{0, 1}));
}

TEST(ChannelPlanner, OctaveOffsetsShiftPitches) {
    const ChannelPlanner::Plan plan =
        ChannelPlanner::plan({plannedNote(6000), plannedNote(6000, 1)}, -1, std::vector<std::int64_t>{1}, 4);
    EXPECT_EQ(plan.keyOfNote, (std::vector<std::int64_t>{72, 48}));
}

TEST(ChannelPlanner, TheEarliestNoteClaimsAChannelFirst) {
    // Listed later but played earlier, the quarter tone takes channel 0.
    const ChannelPlanner::Plan plan = ChannelPlanner::plan({plannedNote(6000, 1), plannedNote(6050, 0)}, 0, std::nullopt, 4);
    EXPECT_EQ(plan.channelOfNote, (std::vector<std::int64_t>{1, 0}));
    const ChannelPlanner::Plan ties = ChannelPlanner::plan({plannedNote(6000, 0), plannedNote(6050, 0)}, 0, std::nullopt, 4);
    EXPECT_EQ(ties.channelOfNote, (std::vector<std::int64_t>{0, 1}));
}

TEST(ChannelPlanner, DrumsKeepTheirKeys) {
    const ChannelPlanner::Plan plan = ChannelPlanner::plan(
        {plannedNote(3600, 0, sketch::TrackKind::drums), plannedNote(14000, 1, sketch::TrackKind::drums)}, 3,
        std::nullopt, 4);
    EXPECT_EQ(plan.channelCount, 1);
    EXPECT_EQ(plan.channelOfNote, (std::vector<std::int64_t>{0, 0}));
    EXPECT_EQ(plan.keyOfNote, (std::vector<std::int64_t>{36, 140}));
    EXPECT_TRUE(plan.tables.empty());
    EXPECT_TRUE(plan.mistuned.empty());
}

} // namespace
} // namespace ondrel::playback
