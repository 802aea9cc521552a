#include "sketch/model/scale_resolution.hpp"
#include "song_builders.hpp"

#include <gtest/gtest.h>

#include <ostream>

namespace ondrel::sketch {

void PrintTo(const Pitch& pitch, std::ostream* out) {
    *out << "Pitch(" << pitch.letter << ", " << pitch.accidental << ", " << pitch.octave << ")";
}

void PrintTo(const ScaleResolution::Coordinate& at, std::ostream* out) {
    *out << "{rung " << at.rung << ", offset " << at.offset << (at.isDownForm ? ", down}" : "}");
}

namespace {

ScaleResolution resolve(std::string_view mode, std::int64_t tonic) {
    Form form({keyedSection(1, 4, Key(tonic, std::string(mode)))}, {SkeletonItem::bars(1, 4)});
    auto resolution = ScaleResolution::inForce(&form.sections[0], &form, ScaleLibrary::builtIn());
    EXPECT_TRUE(resolution) << mode;
    return *resolution;
}

// A hand-made scale over the given ascending and descending slots.
Scale slotScale(std::vector<std::int64_t> up, std::vector<std::int64_t> down) {
    Scale scale;
    scale.code = "TEST";
    for (auto slot : up) scale.up |= 1U << slot;
    for (auto slot : down) scale.down |= 1U << slot;
    return scale;
}

} // namespace

TEST(ScaleResolution, KeyInForceFollowsTheLastKeyedSectionBefore) {
    const Form form({keyedSection(1, 4, std::nullopt), keyedSection(5, 8, Key(4, "major")), keyedSection(9, 12, std::nullopt),
                     keyedSection(13, 16, Key(18, "minor"))},
                    {SkeletonItem::bars(1, 16)});
    const auto& s = form.sections;
    EXPECT_FALSE(keyInForce(&s[0], s));
    EXPECT_EQ(keyInForce(&s[2], s), Key(4, "major"));
    EXPECT_EQ(keyInForce(&s[3], s), Key(18, "minor"));
    EXPECT_FALSE(keyInForce(nullptr, s));
    EXPECT_EQ(key(form, 2), Key(4, "major"));
    EXPECT_FALSE(key(form, -1)); // the first section's key, which it lacks
    EXPECT_FALSE(key(form, 4));
    EXPECT_FALSE(firstKey(form));
    EXPECT_FALSE(firstTonic(form));
    EXPECT_EQ(scaleRef(form, 0), ScaleRef("MAJ", 0)); // no key: C major
    EXPECT_EQ(scaleRef(form, 3), ScaleRef("MIN", 18));

    const Form keyed({keyedSection(1, 4, Key(14, "dorian"))}, {SkeletonItem::bars(1, 4)});
    EXPECT_EQ(firstTonic(keyed), 14);
    EXPECT_EQ(key(keyed, 7), Key(14, "dorian"));
    const Form odd({keyedSection(1, 4, Key(0, "bebop"))}, {SkeletonItem::bars(1, 4)});
    EXPECT_FALSE(scaleRef(odd, 0));
}

TEST(ScaleResolution, InForceNeedsAFormAModeAndALibraryScale) {
    const ScaleLibrary& library = ScaleLibrary::builtIn();
    const Form plain({keyedSection(1, 4, std::nullopt)}, {SkeletonItem::bars(1, 4)});
    auto cMajor = ScaleResolution::inForce(&plain.sections[0], &plain, library);
    ASSERT_TRUE(cMajor);
    EXPECT_EQ(cMajor->scale.code, "MAJ");
    EXPECT_EQ(cMajor->root, 0);
    EXPECT_FALSE(ScaleResolution::inForce(nullptr, nullptr, library));

    const Form odd({keyedSection(1, 4, Key(0, "bebop"))}, {SkeletonItem::bars(1, 4)});
    EXPECT_FALSE(ScaleResolution::inForce(&odd.sections[0], &odd, library));

    // A library without the mode's scale gives none.
    ScaleLibrary westOnly = library;
    westOnly.scales.clear();
    westOnly.indexByCode.clear();
    const Form maqam({keyedSection(1, 4, Key(0, "rast"))}, {SkeletonItem::bars(1, 4)});
    EXPECT_FALSE(ScaleResolution::inForce(&maqam.sections[0], &maqam, westOnly));
}

TEST(ScaleResolution, DegreesInDMajor) {
    const ScaleResolution d = resolve("major", 4);
    EXPECT_EQ(d.degreeCount(), 7);
    EXPECT_EQ(d.degree(p("d'")), 1);
    EXPECT_EQ(d.degree(p("fs'")), 3);
    EXPECT_EQ(d.degree(p("cs''")), 7);
    EXPECT_FALSE(d.degree(p("c'")));
    EXPECT_FALSE(d.contains(p("f'")));
    // C natural lies a semitone above B and below C sharp: the lower degree wins.
    EXPECT_EQ(d.nearestDegree(p("c''")), (ScaleResolution::Coordinate{4 * 7 + 5, 2, false}));
    EXPECT_EQ(d.nearestDegree(p("a'")), (ScaleResolution::Coordinate{4 * 7 + 4, 0, false}));
    // Spelling follows the key: slot 12 is F sharp, slot 2 is C sharp.
    EXPECT_EQ(d.spell(108), p("fs'"));
    EXPECT_EQ(d.pitch(98), p("cs'"));
    EXPECT_EQ(d.respell(p("gf'")), p("fs'"));
    EXPECT_EQ(spellSlot(98, d), p("cs'"));
    EXPECT_EQ(spellSlot(98, std::nullopt), p("cs'"));
    EXPECT_EQ(spellSlot(6, std::nullopt), p("ds,,,"));
}

TEST(ScaleResolution, RastOnCUsesQuarterTonesAndItsDescendingForm) {
    const ScaleResolution rast = resolve("rast", 0);
    EXPECT_EQ(rast.scale.code, "RAST");
    const Pitch eHalfFlat = p("eqf'");
    EXPECT_EQ(rast.degree(eHalfFlat), 3);
    EXPECT_EQ(rast.spell(eHalfFlat.slot()), eHalfFlat);
    EXPECT_EQ(rast.spell(96 + 21), p("bqf'"));
    // B flat belongs only to the descending form (upper jins Nahawand).
    const Pitch bFlat = p("bf'");
    EXPECT_TRUE(rast.contains(bFlat));
    EXPECT_EQ(rast.degree(bFlat), 7);
    EXPECT_EQ(rast.nearestDegree(bFlat), (ScaleResolution::Coordinate{4 * 7 + 6, 0, true}));
    EXPECT_EQ(rast.pitch(4 * 7 + 6, 0, true), bFlat);
    EXPECT_EQ(rast.pitch(4 * 7 + 6, 0, false), p("bqf'"));
    // E natural is a quarter tone above the third degree.
    EXPECT_EQ(rast.nearestDegree(p("e'")), (ScaleResolution::Coordinate{4 * 7 + 2, 1, false}));
}

TEST(ScaleResolution, RungsReachOtherOctavesAndStopAtTheSlotRange) {
    ScaleResolution c(slotScale({0, 4, 8, 10, 14, 18, 22}, {0, 4, 8, 10, 14, 18, 22}), 0);
    // A pitch below octave index 0 still has a relative slot and gets a negative rung.
    const Pitch low(0, -3, -1); // slot -27, a quarter tone below b two octaves below the root
    EXPECT_EQ(c.nearestDegree(low), (ScaleResolution::Coordinate{-8, -1, false}));
    EXPECT_EQ(c.degree(low), std::nullopt);
    EXPECT_EQ(c.degree(Pitch(0, -2, -1)), 7);
    EXPECT_EQ(c.pitch(-1, 0, false), std::nullopt);           // slot -2
    EXPECT_EQ(c.pitch(7 * 4 - 1, 0, false), p("b"));       // top degree of the octave below c'
    EXPECT_EQ(c.pitch(7 * 8 + 6, 0, false), Pitch(214));       // the highest slot
    EXPECT_EQ(c.pitch(7 * 9, 0, false), std::nullopt);         // slot 216 is too high
    EXPECT_EQ(c.pitch(-1), std::nullopt);
    EXPECT_EQ(c.pitch(215), std::nullopt);
    EXPECT_EQ(c.spell(215).slot(), 215);

    // Each pitch of the scale round-trips through its coordinate.
    for (std::int64_t slot = 48; slot < 120; ++slot) {
        const Pitch pitch(slot);
        if (!c.contains(pitch)) continue;
        const auto at = c.nearestDegree(pitch);
        EXPECT_EQ(at.offset, 0);
        EXPECT_EQ(c.pitch(at.rung, at.offset, at.isDownForm)->slot(), slot);
    }

    // A quarter tone below the root with the top degree a semitone down: equally near both,
    // the lower (the seventh of the octave below) wins.
    EXPECT_EQ(c.nearestDegree(Pitch(95)), (ScaleResolution::Coordinate{7 * 3 + 6, 1, false}));
    ScaleResolution minor(slotScale({0, 4, 6, 10, 14, 16, 20}, {0, 4, 6, 10, 14, 16, 20}), 0);
    EXPECT_EQ(minor.nearestDegree(Pitch(95)), (ScaleResolution::Coordinate{7 * 4, -1, false}));

    // A descending form with another count of degrees is not used for coordinates.
    ScaleResolution uneven(slotScale({0, 4, 8, 10, 14, 18, 22}, {0, 4, 8, 14, 20}), 0);
    EXPECT_EQ(uneven.nearestDegree(Pitch(96 + 20)), (ScaleResolution::Coordinate{4 * 7 + 5, 2, false}));
    EXPECT_EQ(uneven.degree(Pitch(96 + 20)), 5);

    // With no ascending degrees every pitch is rung 0 with its distance from the root.
    ScaleResolution empty(slotScale({}, {}), 2);
    EXPECT_EQ(empty.nearestDegree(Pitch(100)), (ScaleResolution::Coordinate{0, 98, false}));
    EXPECT_EQ(empty.pitch(0, 98, false)->slot(), 100);
    EXPECT_EQ(empty.degreeCount(), 0);

    EXPECT_EQ(slots(0xFF000005U), (std::vector<std::int64_t>{0, 2}));
}

TEST(LetterEntry, TypedLettersBecomeTheScalesPitches) {
    EXPECT_EQ(letterIndex("C"), 0);
    EXPECT_EQ(letterIndex("c"), 0);
    EXPECT_EQ(letterIndex("b"), 6);
    EXPECT_FALSE(letterIndex("h"));
    EXPECT_FALSE(letterIndex("cd"));

    const ScaleResolution d = resolve("major", 4);
    EXPECT_EQ(d.pitch("f", std::nullopt), p("fs'"));
    EXPECT_EQ(d.pitch("C", std::nullopt), p("cs'"));
    EXPECT_FALSE(d.pitch("x", std::nullopt));
    // Nearest to the reference; of two equally near, the lower.
    EXPECT_EQ(d.pitch("a", p("a")), p("a"));
    EXPECT_EQ(d.pitch("d", p("a'")), p("d''"));
    EXPECT_EQ(d.pitch("e", p("b'")), p("e''"));
    EXPECT_EQ(d.pitch("b", p("fs'")), p("b'"));
    EXPECT_EQ(d.pitch("b", p("e'")), p("b"));

    const ScaleResolution rast = resolve("rast", 0);
    EXPECT_EQ(rast.pitch("e", std::nullopt), p("eqf'"));
    EXPECT_EQ(rast.pitch("b", p("c''")), p("bqf'"));

    // At the top of the range, candidates above 214 are skipped.
    const Pitch top(214);
    const auto near = d.pitch("a", top);
    ASSERT_TRUE(near);
    EXPECT_LE(near->slot(), 214);

    // A letter the scale never spells falls back to the natural letter nearest the reference.
    ScaleResolution pentatonic(slotScale({0, 4, 8, 14, 18}, {0, 4, 8, 14, 18}), 0);
    EXPECT_EQ(pentatonic.pitch("f", std::nullopt), p("f'"));
    EXPECT_EQ(pentatonic.pitch("b", p("c'")), p("b"));
}

TEST(LetterEntry, ScaleStepsKeepTheirDistanceFromTheScale) {
    const ScaleResolution d = resolve("major", 4);
    EXPECT_EQ(d.pitchFrom(2, p("d'")), p("fs'"));
    EXPECT_EQ(d.pitchFrom(-1, p("d'")), p("cs'"));
    EXPECT_EQ(d.pitchFrom(7, p("e'")), p("e''"));
    // C natural is B plus a semitone; a step up gives C sharp plus a semitone, D.
    EXPECT_EQ(d.pitchFrom(1, p("c''")), p("d''"));
    EXPECT_EQ(d.pitchAbove(3, p("d'")), p("fs'"));
    EXPECT_EQ(d.pitchAbove(5, p("a'")), p("e''"));
    EXPECT_FALSE(d.pitchAbove(1, p("d'")));
    EXPECT_FALSE(d.pitchAbove(0, p("d'")));

    EXPECT_EQ(enharmonicNames(p("fs'")), (std::vector<std::string>{"gf'", "ess'"}));
}

} // namespace ondrel::sketch
