#include "performance_songs.hpp"

#include "sketch/model/song.hpp"
#include "sketch/performance/performance_builder.hpp"
#include "sketch/performance/tempo_map.hpp"
#include "sketch/performance/tempo_words.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace ondrel::sketch {
namespace {

Song tempoSong(const std::string& form) { return performedSong(form, {{"melody", "", "c'1 | c'1 | c'1 | c'1 | c'1 | c'1 | c'1 | c'1 |", ""}}); }

std::vector<TempoCurve> curvesOf(const std::string& form) { return TempoMap::curves(tempoSong(form).form); }

// A 4/4 form of `bars` bars at 120 with tempo marks, optionally repeated whole.
Form markedForm(std::int64_t bars, std::vector<TempoMark> marks, bool repeated = false) {
    Section section{std::nullopt, Meter(4, 4), Tempo{Duration::quarter(), 120, std::nullopt}, std::nullopt, {1, bars}};
    std::vector<SkeletonItem> skeleton{SkeletonItem::bars(1, bars)};
    if (repeated) skeleton = {SkeletonItem::repeat(RepeatKind::volta, 2, skeleton)};
    return Form({section}, skeleton, std::nullopt, {}, {}, {}, std::move(marks));
}

TEST(TempoWords, Normalised) {
    EXPECT_EQ(TempoWords::normalized("Tempo I"), "tempoi");
    EXPECT_EQ(TempoWords::normalized("a tempo"), "atempo");
    EXPECT_EQ(TempoWords::normalized("rit."), "rit");
    EXPECT_EQ(TempoWords::change(std::string("poco rit.")), std::nullopt);
    EXPECT_EQ(TempoWords::change(std::string("rit. molto")), std::nullopt);
}

TEST(TempoMap, SectionTempoInQuarterNotes) {
    const std::vector<TempoCurve> curves = curvesOf("\\time 4/4 \\tempo 4. = 60 s1*8 |");
    ASSERT_EQ(curves.size(), 8U);
    EXPECT_EQ(curves[0], (TempoCurve{90, 90, 4}));
}

TEST(TempoMap, RitardandoRampsToTheEndOrToTheNextMark) {
    const std::vector<TempoCurve> toEnd = curvesOf("\\time 4/4 \\tempo 4 = 120 s1*4 | \\tempo \"rit.\" s1*4 |");
    ASSERT_EQ(toEnd.size(), 8U);
    EXPECT_EQ(toEnd[3], (TempoCurve{120, 120, 4}));
    EXPECT_DOUBLE_EQ(toEnd[4].from, 120);
    EXPECT_DOUBLE_EQ(toEnd[4].to, 112.5);
    EXPECT_DOUBLE_EQ(toEnd[7].to, 90);

    const std::vector<TempoCurve> toMark =
        curvesOf("\\time 4/4 \\tempo 4 = 120 s1*4 | \\tempo \"rit.\" s1*2 | \\tempo 4 = 100 s1*2 |");
    EXPECT_DOUBLE_EQ(toMark[4].from, 120);
    EXPECT_DOUBLE_EQ(toMark[5].to, 100);
    EXPECT_EQ(toMark[6], (TempoCurve{100, 100, 4}));
}

TEST(TempoMap, ATempoAndTempoPrimo) {
    const std::vector<TempoCurve> curves = TempoMap::curves(markedForm(
        5, {TempoMark(2, std::string("rit.")), TempoMark(3, std::string("a tempo")),
            TempoMark(4, Tempo{Duration::quarter(), 80, std::nullopt}), TempoMark(5, std::string("Tempo I"))}));
    ASSERT_EQ(curves.size(), 5U);
    EXPECT_DOUBLE_EQ(curves[1].to, 90);
    EXPECT_EQ(curves[2], (TempoCurve{120, 120, 4}));
    EXPECT_EQ(curves[3], (TempoCurve{80, 80, 4}));
    EXPECT_EQ(curves[4], (TempoCurve{120, 120, 4}));
    // A tempo without an earlier ramp changes nothing.
    EXPECT_EQ(TempoMap::curves(markedForm(2, {TempoMark(2, std::string("a tempo"))}))[1], (TempoCurve{120, 120, 4}));
}

TEST(TempoMap, RepeatsRestoreTheFirstPlayingsTempo) {
    const std::vector<TempoCurve> curves = TempoMap::curves(markedForm(4, {TempoMark(4, std::string("rit."))}, true));
    ASSERT_EQ(curves.size(), 8U);
    EXPECT_EQ(curves[4], (TempoCurve{120, 120, 4}));
}

TEST(TempoMap, BarLengths) {
    Form form = markedForm(3, {});
    form.pickup = Duration::quarter();
    form.ownLengths[2] = Fraction(3, 8);
    const std::vector<TempoCurve> curves = TempoMap::curves(form);
    EXPECT_EQ(curves[0].beats, 1);
    EXPECT_EQ(curves[1].beats, 1.5);
    EXPECT_EQ(curves[2].beats, 4);
}

TEST(TempoMap, SongTempoOfABar) {
    const Song steady = tempoSong("\\time 4/4 \\tempo \"Allegro\" 2 = 60 s1*8 |");
    ASSERT_TRUE(steady.tempo(3));
    EXPECT_EQ(steady.tempo(3)->unit, Duration::half());
    EXPECT_EQ(steady.tempo(3)->text, "Allegro");
    const Song ramp = tempoSong("\\time 4/4 \\tempo 4 = 120 s1 | \\tempo \"rit.\" s1*7 |");
    ASSERT_TRUE(ramp.tempo(3));
    EXPECT_EQ(ramp.tempo(3)->unit, Duration::quarter());
    EXPECT_EQ(ramp.tempo(3)->bpm, 116); // 120 - 30 * 4/28 = 115.7
    EXPECT_EQ(ramp.tempo(99), std::nullopt);
}

TEST(TempoCurves, BeatsAfterSecondsInvertSeconds) {
    for (const TempoCurve& curve : {TempoCurve{120, 120, 4}, TempoCurve{120, 60, 4}, TempoCurve{60, 90, 3}}) {
        for (double beat : {0.5, 1.0, 2.5, curve.beats, curve.beats + 1})
            EXPECT_NEAR(curve.beat(curve.seconds(beat)), beat, 1e-9);
    }
    EXPECT_EQ((TempoCurve{120, 60, 4}.beat(-1)), 0);
    for (double x : {-3.0, -0.5, 0.0, 0.7, 5.0, 700.0}) EXPECT_NEAR(exponential(x), std::exp(x), 1e-12 * std::exp(x));
    EXPECT_EQ(exponential(-INFINITY), 0);
    EXPECT_EQ(exponential(NAN), 0);
}

TEST(BarSchedule, BarsInSeconds) {
    const auto [none, nothing] = PerformanceBuilder::schedule(Song{});
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(nothing, 0);

    Song song = tempoSong("\\time 4/4 \\tempo 4 = 120 s1*8 |");
    song.form.skeleton = {SkeletonItem::repeat(RepeatKind::volta, 2, {SkeletonItem::bars(1, 2)}), SkeletonItem::bars(3, 6)};
    const auto [bars, total] = PerformanceBuilder::schedule(song);
    ASSERT_EQ(bars.size(), 8U);
    EXPECT_EQ(bars[0].seconds, 2);
    EXPECT_EQ(bars[0].secondsPerWhole, 2);
    EXPECT_EQ(bars[1].start, 2);
    EXPECT_EQ(bars[2].played.printed, 1);
    EXPECT_EQ(bars[2].played.pass, 2);
    EXPECT_EQ(total, 16);
    EXPECT_EQ(bars[0].secondsAtWholes(0.25), 0.5);
}

} // namespace
} // namespace ondrel::sketch
