#include "sketch/edit/harmonic_context.hpp"
#include "sketch/pitch/scale_library.hpp"

#include <gtest/gtest.h>

namespace ondrel::sketch {
namespace {

using F = Track::Follows;
using Rendering = FollowCoordinate::Rendering;

GuideChord chordOfSteps(std::int64_t root, std::vector<std::int64_t> steps, std::optional<std::int64_t> bass = std::nullopt) {
    return GuideChord{root, bass.value_or(root), "", "", std::move(steps)};
}

std::optional<ScaleResolution> major(std::int64_t tonic) {
    Form form({Section{std::nullopt, Meter(4, 4), Tempo::standard(), Key(tonic, "major"), BarRange{1, 1}}},
              {SkeletonItem::bars(1, 1)});
    return ScaleResolution::inForce(&form.sections[0], &form, ScaleLibrary::current());
}

TEST(HarmonicContext, SlotHelpers) {
    EXPECT_EQ(chordTone(chordOfSteps(0, {0, 8, 14}), Pitch(std::int64_t{104})), (std::pair<std::int64_t, std::int64_t>{1, 4}));
    EXPECT_EQ(chordTone(chordOfSteps(0, {0, 8, 32}), Pitch(std::int64_t{104})), (std::pair<std::int64_t, std::int64_t>{1, 4}))
        << "the earlier of two steps of one class";
    EXPECT_FALSE(chordTone(chordOfSteps(0, {0, 8, 14}), Pitch(std::int64_t{100})));
    EXPECT_EQ(nearestSlot(0, 12, false), 0);
    EXPECT_EQ(nearestSlot(20, 2, false), -4);
    EXPECT_EQ(nearestSlot(20, 2, true), 20);
    EXPECT_EQ(nearestSlot(0, 500, true), std::nullopt);
    Pitch c(std::int64_t{96}), d(std::int64_t{100}), e(std::int64_t{104});
    EXPECT_EQ(pairPitches({c, d, e}, {e, d}), (std::map<Pitch, Pitch>{{c, e}, {d, d}}));
    EXPECT_EQ(pairPitches({c, c}, {d, e}), (std::map<Pitch, Pitch>{{c, d}}));
}

TEST(HarmonicContext, KeysOfBindings) {
    HarmonicContext a(major(0), chordOfSteps(0, {0, 8, 14}, 0));
    HarmonicContext b(major(0), chordOfSteps(0, {0, 8, 14}, 8));
    EXPECT_EQ(a.key(F::chord), b.key(F::chord));
    EXPECT_NE(a.key(F::bass), b.key(F::bass));
    HarmonicContext other(major(0), chordOfSteps(10, {0, 8, 14}));
    EXPECT_EQ(a.key(F::scale), other.key(F::scale));
    EXPECT_NE(a.key(F::chord), other.key(F::chord));
}

TEST(HarmonicContext, CoordinatesRenderUnderNewHarmony) {
    HarmonicContext cMajor(major(0), chordOfSteps(0, {0, 8, 14}));
    HarmonicContext fMajor(major(0), chordOfSteps(10, {0, 8, 14}));
    Pitch e(std::int64_t{104});
    FollowCoordinate third = FollowCoordinate::make(e, F::chord, cMajor);
    EXPECT_EQ(third.kind, FollowCoordinate::Kind::chordTone(1, 4));
    EXPECT_EQ(third.ladder, 7);
    EXPECT_EQ(third.render(fMajor, e), Rendering::placed(10 + 8 + 96, 0));

    Pitch d(std::int64_t{100});
    FollowCoordinate passing = FollowCoordinate::make(d, F::chord, cMajor);
    EXPECT_EQ(passing.kind, FollowCoordinate::Kind::scale());
    EXPECT_EQ(passing.render(HarmonicContext(major(14), std::nullopt), d), Rendering::placed(114, 0))
        << "the second degree of g major";

    FollowCoordinate bare = FollowCoordinate::make(d, F::chord, HarmonicContext(std::nullopt, chordOfSteps(0, {0, 8, 14})));
    EXPECT_EQ(bare.kind, FollowCoordinate::Kind::pitch());
    EXPECT_EQ(bare.render(fMajor, d), Rendering::unchanged());

    Pitch b(std::int64_t{118});
    FollowCoordinate seventh = FollowCoordinate::make(b, F::chord, HarmonicContext(major(0), chordOfSteps(0, {0, 8, 14, 22})));
    EXPECT_EQ(seventh.kind, FollowCoordinate::Kind::chordTone(3, 4));
    EXPECT_EQ(seventh.render(HarmonicContext(major(0), chordOfSteps(10, {0, 8, 14})), b), Rendering::placed(118, 0))
        << "past the new triad's steps the scale coordinate decides";

    FollowCoordinate overBass = FollowCoordinate::make(e, F::bass, cMajor);
    EXPECT_EQ(overBass.kind, FollowCoordinate::Kind::bass(2));
    EXPECT_EQ(overBass.render(HarmonicContext(std::nullopt, chordOfSteps(10, {0, 8, 14})), e), Rendering::unchanged());
    EXPECT_EQ(overBass.render(fMajor, e), Rendering::placed(114, 0)) << "two degrees over the f below";
}

} // namespace
} // namespace ondrel::sketch
