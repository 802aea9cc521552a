#include "output/channel_allocation.hpp"
#include "output/tempo_map.hpp"
#include "midi_test_support.hpp"

#include <gtest/gtest.h>

namespace ondrel::output {
namespace {

using TempoSegment = TempoMap::Segment;

TEST(MidiTempoMap, ASteadyTempoIsOneSegment) {
    const sketch::Song song = midiSong({});
    const TempoMap map(song, steadyBars({1, 2, 3}));
    EXPECT_EQ(map.segments, (std::vector<TempoSegment>{{0, 0, 120}}));
    EXPECT_EQ(map.tick(2.5), 2400);
    EXPECT_EQ(map.tick(-0.5), -480);
    EXPECT_EQ(TempoMap(song, {}).segments, (std::vector<TempoSegment>{{0, 0, 120}}));
}

TEST(MidiTempoMap, TempoChangesStartNewSegments) {
    std::vector<sketch::PlayheadMark> marks = steadyBars({1, 2, 3, 4});
    // Bar 2 repeats the tempo; bar 3 is at 60, bar 4 back at 120.
    marks[2].tempo = {60, 60, 4};
    marks[3].startSeconds = marks[2].startSeconds + 4;
    const TempoMap map(midiSong({}), marks);
    EXPECT_EQ(map.segments, (std::vector<TempoSegment>{{0, 0, 120}, {3840, 4, 60}, {5760, 8, 120}}));
    EXPECT_EQ(map.tick(6), 4800);
    EXPECT_EQ(map.tick(9), 6720);
}

TEST(MidiTempoMap, ARitardandoIsCutIntoQuarterNotes) {
    std::vector<sketch::PlayheadMark> marks = steadyBars({1, 2, 3});
    const sketch::TempoCurve ramp{120, 90, 4};
    marks[1].tempo = ramp;
    marks[2].startSeconds = marks[1].startSeconds + ramp.seconds();
    marks[2].tempo = {90, 90, 4};
    const TempoMap map(midiSong({}), marks);
    ASSERT_EQ(map.segments.size(), 6U);
    EXPECT_EQ(map.segments[0], (TempoSegment{0, 0, 120}));
    double previous = 120;
    for (int step = 0; step < 4; ++step) {
        const TempoSegment& segment = map.segments[static_cast<std::size_t>(step) + 1];
        EXPECT_EQ(segment.tick, 1920 + 480 * step);
        EXPECT_DOUBLE_EQ(segment.seconds, 2 + ramp.seconds(step));
        EXPECT_NEAR(segment.bpm, 60 / (ramp.seconds(step + 1) - ramp.seconds(step)), 1e-9);
        EXPECT_LT(segment.bpm, previous);
        EXPECT_GT(segment.bpm, 90);
        previous = segment.bpm;
    }
    EXPECT_EQ(map.segments[5], (TempoSegment{3840, marks[2].startSeconds, 90}));
}

std::vector<sketch::Track> pitchedTracks(int count) {
    std::vector<sketch::Track> tracks;
    for (int n = 0; n < count; ++n) tracks.push_back(midiTrack("t" + std::to_string(n)));
    return tracks;
}

TEST(MidiChannels, EqualTemperedTracksTakeOneChannelEachAndDrumsShareNine) {
    const sketch::Song song = midiSong({midiTrack("a"), midiTrack("kit", sketch::TrackKind::drums), midiTrack("b"),
                                        midiTrack("c", sketch::TrackKind::notes, "violin")});
    const std::vector<sketch::PerformedNote> notes{
        midiNote("a", 6000, 0),    midiNote("kit", 3600, 0, 0.1, 90, sketch::TrackKind::drums),
        midiNote("b", 6400, 0.5),  midiNote("c", 7200, 1, 0.5, 90, sketch::TrackKind::notes, "violin"),
        midiNote("a", 6200, 1)};
    const ChannelAllocation allocation(song, notes, {}, {}, {});
    ASSERT_EQ(allocation.tracks.size(), 4U);
    EXPECT_EQ(allocation.tracks[0].channels, (std::vector<std::int64_t>{0}));
    EXPECT_EQ(allocation.tracks[1].channels, (std::vector<std::int64_t>{9}));
    EXPECT_TRUE(allocation.tracks[1].tables.empty());
    EXPECT_EQ(allocation.tracks[2].channels, (std::vector<std::int64_t>{1}));
    EXPECT_EQ(allocation.tracks[3].channels, (std::vector<std::int64_t>{2}));
    EXPECT_EQ(allocation.tracks[0].noteIndices, (std::vector<std::int64_t>{0, 4}));
    EXPECT_EQ(allocation.channelOfNote, (std::vector<std::int64_t>{0, 9, 1, 2, 0}));
    EXPECT_EQ(allocation.keyOfNote, (std::vector<std::int64_t>{60, 36, 64, 72, 62}));
    EXPECT_EQ(allocation.melodicChannelsUsed, 3);
    EXPECT_FALSE(allocation.overflow);
    EXPECT_TRUE(allocation.mistuned.empty());

    const ChannelAllocation::TrackPlan& violin = allocation.tracks[3];
    EXPECT_EQ(violin.name, "C");
    EXPECT_EQ(violin.midiProgram, 40);
    EXPECT_EQ(violin.source.program, 4);
    EXPECT_EQ(violin.source.bundledPath, "strings/violin.sf2");
    ASSERT_EQ(violin.tables.size(), 1U);
    EXPECT_EQ(violin.tables[0][72], 7200);
}

TEST(MidiChannels, NineTracksOfTwoTuningsRunOutOfChannels) {
    const sketch::Song song = midiSong(pitchedTracks(9));
    std::vector<sketch::PerformedNote> notes;
    for (int n = 0; n < 9; ++n) {
        notes.push_back(midiNote("t" + std::to_string(n), 6000, n));
        notes.push_back(midiNote("t" + std::to_string(n), 6050, n + 0.5));
    }
    const ChannelAllocation allocation(song, notes, {}, {}, {});
    const std::vector<std::vector<std::int64_t>> expected{{0, 1},   {2, 3},   {4, 5}, {6, 7}, {8, 10},
                                                          {11, 12}, {13, 14}, {15},   {15}};
    ASSERT_EQ(allocation.tracks.size(), 9U);
    for (std::size_t n = 0; n < 9; ++n) EXPECT_EQ(allocation.tracks[n].channels, expected[n]) << n;
    EXPECT_TRUE(allocation.overflow);
    EXPECT_EQ(allocation.melodicChannelsUsed, 15);

    // The first seven hold both tunings exactly.
    EXPECT_EQ(allocation.tracks[6].tables.size(), 2U);
    EXPECT_EQ(allocation.tracks[6].tables[1][60], 6050);
    EXPECT_EQ(allocation.channelOfNote[13], 14);
    // The eighth has one channel left: its quarter-tone note plays there, mistuned.
    EXPECT_FALSE(allocation.tracks[7].unplaced);
    EXPECT_EQ(allocation.tracks[7].tables.size(), 1U);
    EXPECT_EQ(allocation.channelOfNote[14], 15);
    EXPECT_EQ(allocation.channelOfNote[15], 15);
    // The ninth is left untuned on the last channel.
    EXPECT_TRUE(allocation.tracks[8].unplaced);
    EXPECT_TRUE(allocation.tracks[8].tables.empty());
    EXPECT_EQ(allocation.keyOfNote[17], 60);
    EXPECT_EQ(allocation.mistuned, (std::set<std::int64_t>{15, 16, 17}));
}

TEST(MidiChannels, VoicesLeftOutTracksAndSilentTracks) {
    const sketch::Song song = midiSong({midiTrack("upper"), midiTrack("lower", sketch::TrackKind::notes, std::nullopt, true),
                                        midiTrack("horn", sketch::TrackKind::notes, "french horn"), midiTrack("rest")});
    const std::vector<sketch::PerformedNote> notes{midiNote("upper", 6000, 0), midiNote("horn", 5500, 0)};
    const ChannelAllocation allocation(song, notes, {}, {}, {"horn"});
    ASSERT_EQ(allocation.tracks.size(), 2U);
    EXPECT_EQ(allocation.tracks[0].variable, "upper");
    const ChannelAllocation::TrackPlan& rest = allocation.tracks[1];
    EXPECT_EQ(rest.variable, "rest");
    EXPECT_TRUE(rest.noteIndices.empty());
    EXPECT_TRUE(rest.channels.empty());
    EXPECT_EQ(rest.midiProgram, 0);
    EXPECT_EQ(rest.source.bundledPath, "keys/piano.sf2");
    EXPECT_EQ(allocation.channelOfNote, (std::vector<std::int64_t>{0, 0}));
    EXPECT_EQ(allocation.keyOfNote, (std::vector<std::int64_t>{60, 0}));
}

} // namespace
} // namespace ondrel::output
