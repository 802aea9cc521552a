#include "sketch/steps/step_grid.hpp"

#include <gtest/gtest.h>

#include <sstream>

namespace ondrel::sketch {
namespace {

std::string frac(const Fraction& f) {
    return f.denominator == 1 ? std::to_string(f.numerator) : f.text();
}

// "label count x step" for every grid, a trailing " 3:2" for a whole-bar tuplet.
std::string listed(const std::vector<StepGridOption>& grids) {
    std::ostringstream out;
    for (const StepGridOption& g : grids) {
        if (out.tellp() > 0) out << "; ";
        out << g.label;
        bool even = std::all_of(g.steps.begin(), g.steps.end(), [&](const Fraction& s) { return s == g.steps.front(); });
        if (even) out << " " << g.steps.size() << "x" << frac(g.steps.front());
        else
            for (const Fraction& s : g.steps) out << " " << frac(s);
        if (g.tuplet) out << " " << g.tuplet->numerator << ":" << g.tuplet->denominator;
    }
    return out.str();
}

TEST(StepGrid, OfferedGridsPerMeterAndLength) {
    struct Case {
        Meter meter;
        std::optional<Fraction> length;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {Meter(4, 4), std::nullopt,
         "1 1x1; 2 2x1/2; 2t 2x1/2 3:2; 3:2 3x1/3 3:2; 4 4x1/4; 4t 4x1/4 3:2; 6:4 6x1/6 3:2; 8 8x1/8; "
         "8t 8x1/8 3:2; 16 16x1/16; 32 32x1/32; 64 64x1/64"},
        {Meter(3, 4), std::nullopt,
         "1 1x3/4; 2 2x3/8; 3 3x1/4; 3:2 3x1/4 3:2; 4 4x3/16; 6 6x1/8; 6:4 6x1/8 3:2; 12 12x1/16; 24 24x1/32; "
         "48 48x1/64"},
        {Meter(6, 8), std::nullopt,
         "1 1x3/4; 2 2x3/8; 3 3x1/4; 3:2 3x1/4 3:2; 4 4x3/16; 6 6x1/8; 6:4 6x1/8 3:2; 12 12x1/16; 24 24x1/32; "
         "48 48x1/64"},
        {Meter(7, 8), std::nullopt, "1 1x7/8; 2+2+3 1/4 1/4 3/8; 7 7x1/8; 7t 7x1/8 3:2; 14 14x1/16; 28 28x1/32; 56 56x1/64"},
        {Meter(12, 8), std::nullopt,
         "1 1x3/2; 2 2x3/4; 3 3x1/2; 3:2 3x1/2 3:2; 4 4x3/8; 6 6x1/4; 6:4 6x1/4 3:2; 8 8x3/16; 12 12x1/8; "
         "12:8 12x1/8 3:2; 24 24x1/16; 48 48x1/32; 96 96x1/64"},
        {Meter(4, 4), Fraction(1, 4),
         "1 1x1/4; 2 2x1/8; 2t 2x1/8 3:2; 3:2 3x1/12 3:2; 4 4x1/16; 6:4 6x1/24 3:2; 8 8x1/32; 16 16x1/64"},
        {Meter(4, 4), Fraction(5, 4), "20 20x1/16; 40 40x1/32; 80 80x1/64"},
        {Meter(4, 4), Fraction(1, 5), "1 1x1/5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.meter.description());
        EXPECT_EQ(listed(StepGrid::options(c.meter, c.length)), c.expected);
        // A second call is served from the cache and answers the same.
        EXPECT_EQ(listed(StepGrid::options(c.meter, c.length)), c.expected);
    }
}

TEST(StepGrid, BeatGridsAndGridsByStep) {
    EXPECT_EQ(StepGrid::beatGrid(Meter(4, 4)).label, "4");
    EXPECT_EQ(StepGrid::beatGrid(Meter(3, 4)).label, "3");
    EXPECT_EQ(StepGrid::beatGrid(Meter(6, 8)).label, "2");
    EXPECT_EQ(StepGrid::beatGrid(Meter(7, 8)).label, "2+2+3");
    EXPECT_EQ(StepGrid::beatGrid(Meter(12, 8)).label, "4");
    // A single written group gives no beat-group grid: one step per beat.
    EXPECT_EQ(StepGrid::beatGrid(Meter(3, 4, std::vector<std::int64_t>{3})).label, "3");
    EXPECT_EQ(StepGrid::beatGrid(Meter(4, 4), Fraction(1, 4)).label, "1");
    EXPECT_EQ(StepGrid::option(Meter(4, 4), Fraction(1)).label, "4");

    EXPECT_EQ(StepGrid::grid(Fraction(1, 4), Meter(4, 4), std::nullopt, TupletRatio{3, 2})->label, "6:4");
    EXPECT_FALSE(StepGrid::grid(Fraction(1, 8), Meter(4, 4), std::nullopt, TupletRatio{3, 2}));
    EXPECT_EQ(StepGrid::grid(Fraction(1, 8), Meter(4, 4), std::nullopt, std::nullopt)->label, "8");
}

StepGridOption quarters() { return StepGrid::grid(Fraction(1, 4), Meter(4, 4), std::nullopt, std::nullopt).value(); }

TEST(StepGrid, SplicingATripletRunIntoAPlainGrid) {
    TupletRun second{TupletRatio{3, 2}, Fraction(1, 4), Fraction(1, 4), false};
    std::optional<StepGridOption> mixed = StepGrid::splicing(quarters(), {second}, {3});
    ASSERT_TRUE(mixed);
    EXPECT_EQ(mixed->steps, (std::vector<Fraction>{Fraction(1, 4), Fraction(1, 12), Fraction(1, 12), Fraction(1, 12),
                                                   Fraction(1, 4), Fraction(1, 4)}));
    EXPECT_EQ(mixed->runs, (std::vector<StepRun>{StepRun{1, 3, TupletRatio{3, 2}, false}}));
    EXPECT_EQ(mixed->label, "4+t");
    EXPECT_EQ(mixed->plain, quarters().steps);
    EXPECT_EQ(mixed->writtenSteps(), (std::vector<Fraction>{Fraction(1, 4), Fraction(1, 8), Fraction(1, 8),
                                                            Fraction(1, 8), Fraction(1, 4), Fraction(1, 4)}));
    EXPECT_EQ(mixed->barRuns(), std::vector<TupletRun>{second});
    EXPECT_EQ(mixed->edges(), (std::set<std::int64_t>{1, 4}));
    EXPECT_EQ(mixed->withoutRuns(), quarters());

    // A run off the plain steps, a count that is no choice, a cell under 1/48.
    EXPECT_FALSE(StepGrid::splicing(quarters(), {{TupletRatio{3, 2}, Fraction(1, 8), Fraction(1, 4), false}}, {3}));
    EXPECT_FALSE(StepGrid::splicing(quarters(), {{TupletRatio{3, 2}, Fraction(1, 4), Fraction(3, 8), false}}, {3}));
    EXPECT_FALSE(StepGrid::splicing(quarters(), {second}, {5}));
    StepGridOption eighths = StepGrid::grid(Fraction(1, 8), Meter(4, 4), std::nullopt, std::nullopt).value();
    EXPECT_FALSE(StepGrid::splicing(eighths, {{TupletRatio{3, 2}, Fraction(0), Fraction(1, 8), false}}, {12}));

    // A joined flag survives only into an adjacent run of the same ratio.
    TupletRun joined = second;
    joined.joinedWithNext = true;
    EXPECT_FALSE(StepGrid::splicing(quarters(), {joined}, {3})->runs.front().joinedWithNext);
    TupletRun third{TupletRatio{3, 2}, Fraction(1, 2), Fraction(1, 4), false};
    EXPECT_TRUE(StepGrid::splicing(quarters(), {joined, third}, {3, 3})->runs.front().joinedWithNext);
}

TEST(StepGrid, RunCellsAndDerivedQuantities) {
    TupletRun run{TupletRatio{3, 2}, Fraction(0), Fraction(1, 4), false};
    std::set<Fraction> onsets{Fraction(0), Fraction(1, 24)};
    EXPECT_EQ(StepGrid::runCells(run, onsets, 0), 6);
    EXPECT_EQ(StepGrid::runCells(run, onsets, 12), 12);
    EXPECT_FALSE(StepGrid::runCells(run, onsets, 13));

    StepGridOption none;
    EXPECT_TRUE(none.onsets().empty());
    EXPECT_EQ(none.barLength(), Fraction(0));
    StepGridOption triplets = StepGrid::options(Meter(4, 4))[3];
    ASSERT_EQ(triplets.label, "3:2");
    EXPECT_EQ(triplets.barRuns().size(), 1U);
    EXPECT_TRUE(triplets.partialRuns().empty());
    EXPECT_EQ(triplets.writtenSteps().front(), Fraction(1, 2));
    EXPECT_TRUE(quarters().barRuns().empty());
}

TEST(StepGrid, DurationPieces) {
    auto text = [](const Fraction& length) {
        std::string out;
        for (const Duration& d : durationPieces(length)) out += (out.empty() ? "" : " ") + d.text();
        return out;
    };
    EXPECT_EQ(text(Fraction(1)), "1");
    EXPECT_EQ(text(Fraction(5, 4)), "1 4");
    EXPECT_EQ(text(Fraction(3, 8)), "4.");
    EXPECT_EQ(text(Fraction(7, 8)), "2..");
    EXPECT_EQ(text(Fraction(15, 16)), "2.. 16");
    EXPECT_EQ(text(Fraction(5, 8)), "2 8");
    EXPECT_EQ(text(Fraction(2)), "1.. 4");
    EXPECT_EQ(text(Fraction(1, 3)), "4 16 64");
    EXPECT_EQ(text(Fraction(1, 192)), "");
    EXPECT_EQ(text(Fraction(0)), "");
}

TEST(StepContent, ContentOfAnEventPerTrackKind) {
    const Pitch c("c'");
    struct Case {
        Event event;
        std::vector<std::optional<StepContent>> byKind; // notes, chords, drums, figures
    };
    const auto none = std::optional<StepContent>();
    const std::vector<Case> cases = {
        {Event::note(c, Duration::quarter()), {StepContent::note(c), none, none, none}},
        {Event::chord({c, Pitch("e'")}, Duration::quarter()),
         {StepContent::noteChord({c, Pitch("e'")}), StepContent::noteChord({c, Pitch("e'")}), none,
          StepContent::noteChord({c, Pitch("e'")})}},
        {Event::rest(Duration::quarter()), {StepContent::rest(), StepContent::noChord(), StepContent::rest(), StepContent::rest()}},
        {Event::spacer(Duration::quarter()), {none, StepContent::rest(), none, none}},
        {Event::clef("bass"), {none, none, none, none}},
        {Event::drums({DrumHit{"bd"}}, Duration::quarter()), {none, none, StepContent::drums({DrumHit{"bd"}}), none}},
    };
    const std::vector<TrackKind> kinds = {TrackKind::notes, TrackKind::chords, TrackKind::drums, TrackKind::figures};
    for (std::size_t i = 0; i < cases.size(); ++i)
        for (std::size_t k = 0; k < kinds.size(); ++k)
            EXPECT_EQ(StepContent::fromEvent(cases[i].event, kinds[k]), cases[i].byKind[k]) << i << " " << k;

    EXPECT_NE(StepContent::note(Pitch("c'")), StepContent::note(Pitch("cs'")));
    EXPECT_NE(StepContent::noteChord({c, Pitch("e'")}), StepContent::noteChord({Pitch("e'"), c}));
}

TEST(StepContent, WhatEachTrackKindAdmits) {
    // notes, chords, drums, figures
    const std::vector<std::pair<StepContent, std::string>> table = {
        {StepContent::note(Pitch("c'")), "yNNN"},
        {StepContent::noteChord({Pitch("c'")}), "yyNy"},
        {StepContent::chordSymbol(ChordSymbol{}), "NyNN"},
        {StepContent::drums({DrumHit{"bd"}}), "NNyN"},
        {StepContent::rest(), "yyyy"},
        {StepContent::noChord(), "NyNN"},
        {StepContent::hold(), "yyyy"},
    };
    const std::vector<TrackKind> kinds = {TrackKind::notes, TrackKind::chords, TrackKind::drums, TrackKind::figures};
    for (const auto& [content, row] : table)
        for (std::size_t k = 0; k < kinds.size(); ++k)
            EXPECT_EQ(content.isAllowed(kinds[k]), row[k] == 'y') << row << " " << k;
}

} // namespace
} // namespace ondrel::sketch
