#include "sketch/model/scale_verdicts.hpp"
#include "song_builders.hpp"

#include <gtest/gtest.h>

namespace ondrel::sketch {

namespace {

Scale namedScale(std::string code, ScaleSet set, std::vector<std::int64_t> up) {
    Scale scale;
    scale.code = code;
    scale.name = code + " scale";
    scale.set = set;
    for (auto slot : up) scale.up |= 1U << slot;
    scale.down = scale.up;
    return scale;
}

ScaleResolution builtIn(std::string_view code, std::int64_t root) {
    return ScaleResolution(*ScaleLibrary::builtIn().scale(code), root);
}

} // namespace

TEST(ScaleSiblings, OneOrTwoNotesAwayInTheSameSet) {
    const std::vector<std::int64_t> major{0, 4, 8, 10, 14, 18, 22};
    const Scale s = namedScale("S", ScaleSet::west, major);
    const std::vector<Scale> library{
        s,
        namedScale("E", ScaleSet::west, {0, 4, 6, 10, 14, 18, 20}), // two notes changed
        namedScale("A", ScaleSet::west, {0, 4, 8, 10, 14, 18, 20}), // one note changed
        namedScale("B", ScaleSet::west, {0, 4, 8, 10, 14, 18, 20}), // same mask as A
        namedScale("C", ScaleSet::arab, {0, 4, 8, 10, 14, 18, 21}), // another set
        namedScale("D", ScaleSet::west, {0, 4, 8, 10, 14}),         // two removed, none added
        namedScale("G", ScaleSet::west, {0, 2, 4, 8, 10, 14, 18, 22}), // one added
        namedScale("S", ScaleSet::west, {0, 4, 8, 10, 14, 18}),     // the scale's own code
        namedScale("M", ScaleSet::west, major),                     // the same mask
    };
    const auto siblings = ScaleSibling::siblings(s, library);
    ASSERT_EQ(siblings.size(), 3U);
    EXPECT_EQ(siblings[0], (ScaleSibling{"A", "A scale", {{7, 20}}, 1}));
    EXPECT_EQ(siblings[1], (ScaleSibling{"G", "G scale", {{2, 2}}, 1}));
    EXPECT_EQ(siblings[2], (ScaleSibling{"E", "E scale", {{3, 6}, {7, 20}}, 2}));
}

TEST(ScaleVerdicts, AMusicianNamesTheBorrowedNote) {
    const ScaleResolution cMajor = builtIn("MAJ", 0);
    EXPECT_EQ(cMajor.verdict(p("e'")), ScaleVerdict::inKey(3));
    // A lowered seventh in a major key belongs to the mixolydian mode.
    EXPECT_EQ(cMajor.verdict(p("bf'")), ScaleVerdict::substitute("MIX", "Mixolydian", 7));
    EXPECT_EQ(cMajor.verdict(p("fs'")), ScaleVerdict::substitute("LYD", "Lydian", 4));
    // A quarter-flat E is no note of any western scale: a quarter tone below the third.
    EXPECT_EQ(cMajor.verdict(p("eqf'")), ScaleVerdict::out(3, -1));
    EXPECT_TRUE(cMajor.verdict(p("e'")).isInScale());
    EXPECT_FALSE(cMajor.verdict(p("bf'")).isInScale());

    // Rast on C: B flat is the descending form's seventh, B natural borrows from Mahur.
    const ScaleResolution rast = builtIn("RAST", 0);
    EXPECT_EQ(rast.verdict(p("bqf")), ScaleVerdict::inKey(7));
    EXPECT_EQ(rast.verdict(p("bf")), ScaleVerdict::alternate(7));
    EXPECT_TRUE(rast.verdict(p("bf")).isInScale());
    EXPECT_EQ(rast.verdict(p("b")), ScaleVerdict::substitute("MAHUR", "Mahur", 7));
}

TEST(ScaleVerdicts, OutOfAScaleWithoutSiblings) {
    // A code the current library does not hold has no siblings.
    const ScaleResolution c(namedScale("NOPE", ScaleSet::custom, {0, 4, 8, 10, 14, 18, 22}), 0);
    EXPECT_TRUE(ScaleSibling::siblings(c.scale).empty());
    EXPECT_EQ(c.verdict(p("cs'")), ScaleVerdict::out(1, 2)); // halfway: the lower degree
    EXPECT_EQ(c.verdict(p("bf'")), ScaleVerdict::out(6, 2));
    // A quarter tone below the root: as near the seventh a semitone below as the root.
    EXPECT_EQ(c.verdict(Pitch(95)), ScaleVerdict::out(7, 1));
    const ScaleResolution minor(namedScale("NOPE", ScaleSet::custom, {0, 4, 6, 10, 14, 16, 20}), 0);
    EXPECT_EQ(minor.verdict(Pitch(95)), ScaleVerdict::out(1, -1));
    const ScaleResolution empty(namedScale("NOPE", ScaleSet::custom, {}), 0);
    EXPECT_EQ(empty.verdict(Pitch(99)), ScaleVerdict::out(1, 99));
}

TEST(ScaleVerdicts, TheWorstPitchOfAChord) {
    const ScaleResolution cMajor = builtIn("MAJ", 0);
    const auto verdict = ChordScaleVerdict::of(
        {p("c'"), p("bf'"), p("eqf'"), p("fqs'"), p("e'")}, cMajor);
    EXPECT_EQ(verdict.worst, ScaleVerdict::out(3, -1)); // equally far: the first listed
    EXPECT_EQ(verdict.outOfScaleCount, 3);
    const ScaleResolution lone(namedScale("NOPE", ScaleSet::custom, {0, 4, 8, 10, 14, 18, 22}), 0);
    const auto farther = ChordScaleVerdict::of({p("eqf'"), p("cs'"), p("c'")}, lone);
    EXPECT_EQ(farther.worst, ScaleVerdict::out(1, 2));
    EXPECT_EQ(farther.outOfScaleCount, 2);
    EXPECT_EQ(ChordScaleVerdict::of({}, cMajor), ChordScaleVerdict{});
    EXPECT_EQ(ChordScaleVerdict::of({p("bf'")}, std::nullopt), ChordScaleVerdict{});
    const auto table = ScaleSibling::table();
    EXPECT_TRUE(table.contains("MAJ"));
    EXPECT_EQ(table.size(), ScaleLibrary::builtIn().scales.size());
}

} // namespace ondrel::sketch
