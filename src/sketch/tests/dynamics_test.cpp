#include "performance_songs.hpp"

#include "sketch/model/song.hpp"
#include "sketch/performance/dynamic_levels.hpp"
#include "sketch/performance/dynamics.hpp"

#include <gtest/gtest.h>

namespace ondrel::sketch {
namespace {

using Cue = Dynamics::Cue;

TEST(Dynamics, MarkRule) {
    const struct {
        const char* mark;
        std::optional<Cue> cue;
    } cases[] = {
        {"\\mf", Cue::set(84)},
        {"-\\mf", Cue::set(84)},
        {"^\\parenthesize \\mf", Cue::set(84)},
        {"-\\tweak color #red \\mf", Cue::set(84)},
        {"mf", std::nullopt},
        {"\\sfz", std::nullopt},
        {"\\sf", Cue::set(113)},
        {"\\<", Cue::ramp(true)},
        {"\\cresc", Cue::ramp(true)},
        {"\\dim", Cue::ramp(false)},
        {"\\!", Cue::end()},
        {"\\enddecresc", Cue::end()},
    };
    for (const auto& c : cases) EXPECT_EQ(Dynamics::cue(c.mark), c.cue) << c.mark;
    EXPECT_EQ(Dynamics::rampTarget(98, true), 113);
    EXPECT_EQ(Dynamics::rampTarget(98, false), 84);
    EXPECT_EQ(Dynamics::rampTarget(127, true), 127);
    EXPECT_EQ(Dynamics::rampTarget(5, false), 5);
}

Dynamics::Timeline timelineOf(std::vector<Dynamics::TimedCue> cues, double end = 10) {
    Dynamics::Timeline timeline;
    timeline.unmarked = 98;
    timeline.addSegments(cues, end);
    return timeline;
}

TEST(Dynamics, Hairpins) {
    // \p \< then \! two seconds later: 61 rising to 71 and staying.
    const auto toEndMark = timelineOf({{0, Cue::set(61)}, {0, Cue::ramp(true)}, {2, Cue::end()}});
    EXPECT_EQ(toEndMark.level(0), 61);
    EXPECT_EQ(toEndMark.level(1), 66);
    EXPECT_EQ(toEndMark.level(5), 71);
    // A later level mark is the goal, past the end mark.
    const auto toForte = timelineOf({{0, Cue::set(61)}, {0, Cue::ramp(true)}, {2, Cue::end()}, {4, Cue::set(98)}});
    EXPECT_NEAR(toForte.level(2), 79.5, 1e-9);
    EXPECT_EQ(toForte.level(4), 98);
    // A level against the hairpin's direction is not its goal; the mark still takes over.
    const auto against = timelineOf({{0, Cue::set(98)}, {0, Cue::ramp(true)}, {4, Cue::set(61)}});
    EXPECT_NEAR(against.level(2), 105.5, 1e-9);
    EXPECT_EQ(against.level(4), 61);
    // The last cue ramps to the caller's end.
    EXPECT_NEAR(timelineOf({{0, Cue::ramp(true)}}, 10).level(5), 105.5, 1e-9);
    // Started and ended on one note: a jump to the target.
    EXPECT_EQ(timelineOf({{1, Cue::ramp(true)}, {1, Cue::end()}}).level(1), 113);
    // \< before \p on one note: the crescendo has no effect.
    EXPECT_EQ(timelineOf({{1, Cue::ramp(true)}, {1, Cue::set(61)}}).level(3), 61);
    EXPECT_EQ(timelineOf({{0, Cue::set(127)}, {0, Cue::ramp(true)}}).level(5), 127);

    Dynamics::Timeline levels;
    for (const auto& [level, velocity] : {std::pair{0.4, 1}, {77.5, 78}, {127.3, 127}}) {
        levels.unmarked = level;
        EXPECT_EQ(levels.velocity(0), velocity);
    }
}

TEST(Dynamics, TrackTimelines) {
    const Song song = performedSong("\\time 4/4 \\tempo 4 = 60 \\repeat volta 2 { s1 | } s1 |",
                                    {{"melody", "", "c'4\\p d' e'\\< f' | g'1\\f |", ""},
                                     {"kit", "", "bd4 sn bd sn | bd1 |", "\\drummode"},
                                     {"bass", "acoustic bass", "c1 | c1 |", ""}});
    const auto [bars, total] = PerformanceBuilder::schedule(song);
    const Dynamics::Timeline melody = Dynamics::timeline(song.tracks[0], song, bars, total);
    EXPECT_EQ(melody.unmarked, 98);
    // Bar 1 is played twice, so its marks come twice.
    EXPECT_EQ(melody.velocity(0), 61);
    EXPECT_EQ(melody.velocity(4), 61);
    EXPECT_EQ(melody.velocity(8), 98);
    // The first crescendo aims at the \p of the repeat; the second at the \f.
    EXPECT_EQ(melody.velocity(3), 61);
    EXPECT_EQ(melody.velocity(7), 80);
    EXPECT_EQ(Dynamics::timeline(song.tracks[1], song, bars, total).velocity(1), 102);
    EXPECT_EQ(Dynamics::timeline(song.tracks[2], song, bars, total).velocity(1), 102);
}

TEST(DynamicLevels, ShadesNamesAndHairpins) {
    const Song song = performedSong("\\time 4/4 \\tempo 4 = 60 s1*3 |",
                                    {{"melody", "", "c'4 d' e'\\pp f' | g'4\\f\\> a' b'\\! c'' | c''4-\\parenthesize \\p d'' e'' f'' |", ""}});
    const DynamicLevels levels(song.tracks[0]);
    using L = DynamicLevels::Level;
    EXPECT_EQ(levels.level({1, 0, 0}), L{});
    EXPECT_EQ(levels.level({1, 0, 2}), (L{LoudnessShade::light, "pp", 1, false}));
    EXPECT_EQ(levels.level({2, 0, 0}), (L{LoudnessShade::full, "f", 2, true}));
    EXPECT_EQ(levels.level({2, 0, 1}), (L{LoudnessShade::middle, "f", 2, true}));
    EXPECT_EQ(levels.level({2, 0, 2}), (L{LoudnessShade::middle, "f", 2, false}));
    // A parenthesized mark shades but gives no name: the earlier name stays.
    EXPECT_EQ(levels.level({3, 0, 1}), (L{LoudnessShade::light, "f", 2, false}));

    EXPECT_EQ(levels.level(2, Fraction(3, 8)), levels.level({2, 0, 1}));
    EXPECT_EQ(levels.level(2, 1, Fraction(0)), L{});
    EXPECT_EQ(levels.lastLevel(2, 1), std::nullopt);
    EXPECT_EQ(levels.lastLevel(2, 0), levels.level({2, 0, 3}));
    EXPECT_EQ(levels.shade(1, 0, 3), LoudnessShade::light);
}

} // namespace
} // namespace ondrel::sketch
