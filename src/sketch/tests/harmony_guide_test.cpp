#include "sketch/model/harmony_guide.hpp"
#include "song_builders.hpp"

#include <gtest/gtest.h>

namespace ondrel::sketch {

namespace {

using VerdictRole = HarmonyVerdict::Role;
using Rank = GuideVerdict::Rank;

Event spelledSymbol(std::int64_t root, std::string rootName, std::optional<std::string> quality, const Duration& d) {
    return Event::chordSymbol(ChordSymbol{root, std::move(rootName), std::move(quality), std::nullopt, std::nullopt}, d);
}
Event chordOfPitches(std::vector<std::string_view> names, const Duration& d) {
    std::vector<Pitch> pitches;
    for (auto name : names) pitches.push_back(Pitch(name));
    return Event::chord(std::move(pitches), d);
}

GuideChord cMajor() { return *GuideChord::fromBar(Bar(1, {spelledSymbol(0, "c", std::nullopt, Duration::whole())}), Fraction(0)); }

ScaleResolution library(std::string_view code, std::int64_t root) {
    return ScaleResolution(*ScaleLibrary::builtIn().scale(code), root);
}

// A tune in C major over a chords track: C for bar 1; F then a rest in bar 2; bar 3 without chords.
Song tune(std::string mode = "major") {
    const Section section{std::nullopt, Meter(4, 4), Tempo::standard(), Key(0, std::move(mode)), BarRange{1, 3}};
    Form form({section}, {SkeletonItem::bars(1, 3)});
    Track melody("melody", Track::Kind::notes, false, {},
                 {Bar(1, {quarter("c'"), quarter("e'"), quarter("g'"), quarter("eqf'")}),
                  Bar(2, {quarter("a'"), quarter("dqs'"), quarter("b'"), quarter("aqs'")}),
                  Bar(3, {chordOfPitches({"c'", "eqf'"}, Duration::quarter()), quarter("fqs'"), Event::rest(Duration::half())})});
    Track chords("harmony", Track::Kind::chords, false, {},
                 {Bar(1, {spelledSymbol(0, "c", std::nullopt, Duration::whole())}),
                  Bar(2, {spelledSymbol(10, "f", std::nullopt, Duration::half()), Event::rest(Duration::half())}),
                  Bar(3, {Event::spacer(Duration::whole())})});
    return Song::make({"Tune", {}}, form, {melody, chords}, {}, {}, {}, {});
}

} // namespace

TEST(HarmonyGuide, ChordsOfSymbolsAndOfNotes) {
    const GuideChord c = cMajor();
    EXPECT_EQ(c.root, 0);
    EXPECT_EQ(c.bass, 0);
    EXPECT_EQ(c.steps, (std::vector<std::int64_t>{0, 8, 14}));
    EXPECT_EQ(c.rootWords, "C");
    EXPECT_EQ(c.rootLabel, "C");

    // A first-inversion chord of notes is rooted on its lowest note.
    const auto inverted = GuideChord::fromBar(Bar(1, {chordOfPitches({"g'", "c''", "e'"}, Duration::whole())}), Fraction(1, 2));
    ASSERT_TRUE(inverted);
    EXPECT_EQ(inverted->root, 8);
    EXPECT_EQ(inverted->steps, (std::vector<std::int64_t>{0, 6, 16}));
    EXPECT_EQ(inverted->rootWords, "E");

    // A quality that does not read is measured as a major triad; the bass is the root.
    const auto odd = GuideChord::fromBar(Bar(1, {spelledSymbol(20, "bf", "xyz", Duration::whole())}), Fraction(0));
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->steps, (std::vector<std::int64_t>{0, 8, 14}));
    EXPECT_EQ(odd->bass, 20);
    EXPECT_EQ(odd->rootWords, "B flat");
    EXPECT_EQ(odd->rootLabel, "B\u266D");

    const Bar halfRest(1, {spelledSymbol(14, "g", "7", Duration::half()), Event::rest(Duration::half())});
    EXPECT_EQ(GuideChord::fromBar(halfRest, Fraction(1, 4))->steps, (std::vector<std::int64_t>{0, 8, 14, 20}));
    EXPECT_FALSE(GuideChord::fromBar(halfRest, Fraction(1, 2)));
    EXPECT_FALSE(GuideChord::fromBar(halfRest, Fraction(1)));
    EXPECT_FALSE(GuideChord::fromBar(Bar(1, {quarter("c'")}), Fraction(0)));

    EXPECT_EQ(chordRootPitch(std::string("bf"), 20), Pitch(std::int64_t{6}, -2, 4));
    EXPECT_EQ(chordRootPitch(std::string("as"), 20), Pitch(std::int64_t{5}, 2, 4));
    EXPECT_EQ(chordRootPitch(std::string("c"), 20), Pitch(std::int64_t{116})); // the name does not spell the slot
    EXPECT_EQ(chordRootPitch(std::nullopt, 23), Pitch(std::int64_t{95}));
}

TEST(HarmonyGuide, HarmonyOfAPitch) {
    const GuideChord c = cMajor();
    EXPECT_EQ(HarmonyVerdict(p("e''"), c), HarmonyVerdict::chordTone(VerdictRole::third, "C"));
    EXPECT_EQ(HarmonyVerdict(p("c"), c), HarmonyVerdict::chordTone(VerdictRole::root, "C"));
    // The fourth above a major triad is a semitone above its third: it clashes.
    EXPECT_EQ(HarmonyVerdict(p("f'"), c), HarmonyVerdict::clash(8));
    // A semitone from two chord tones: the lower tone.
    GuideChord cluster = c;
    cluster.steps = {0, 4, 8};
    EXPECT_EQ(HarmonyVerdict(Pitch(std::int64_t{98}), cluster), HarmonyVerdict::clash(0));
    EXPECT_EQ(HarmonyVerdict(p("dqs'"), c), HarmonyVerdict::fits(HarmonyVerdict::Interval::third, "C"));
    EXPECT_EQ(HarmonyVerdict(p("aqs'"), c), HarmonyVerdict::fits(HarmonyVerdict::Interval::sixth, "C"));
    EXPECT_EQ(HarmonyVerdict(p("cs'"), std::nullopt), HarmonyVerdict::none());
    EXPECT_EQ(rawValue(VerdictRole::other), "chord tone");
    EXPECT_EQ(rawValue(HarmonyVerdict::Interval::fourth), "4th");

    EXPECT_EQ(roleOfStep(18, {0, 6, 12, 18}), VerdictRole::seventh);
    EXPECT_EQ(roleOfStep(18, {0, 8, 14, 18}), VerdictRole::other);
    EXPECT_EQ(roleOfStep(20, {}), VerdictRole::seventh);
    EXPECT_EQ(roleOfStep(28, {}), VerdictRole::other);
    EXPECT_EQ(roleOfStep(-4, {}), VerdictRole::seventh);
}

TEST(HarmonyGuide, VerdictsRanksAndExplanations) {
    const ScaleResolution major = library("MAJ", 0);
    const GuideChord c = cMajor();

    const GuideVerdict third(p("e'"), major, c);
    EXPECT_EQ(third.rank(), Rank::chordTone);
    EXPECT_EQ(third.explanation(false), "in key \u00B7 degree 3 \u00B7 3rd of C");

    // A neutral third over C is out of scale and clashes with E.
    const GuideVerdict neutral(p("eqf'"), major, c);
    EXPECT_EQ(neutral.rank(), Rank::outClash);
    EXPECT_EQ(neutral.clashWords, "E");
    EXPECT_EQ(neutral.clashLabel, "E");
    EXPECT_EQ(neutral.explanation(false), "out \u00B7 1 quarter tone below degree 3 \u00B7 clashes with E");

    const GuideVerdict fits(p("dqs'"), major, c);
    EXPECT_EQ(fits.rank(), Rank::outFits);
    EXPECT_EQ(fits.explanation(false), "out \u00B7 1 quarter tone above degree 2 \u00B7 3rd above C");

    // A chord tone outside the scale.
    const auto neutralTriad = GuideChord::fromBar(Bar(1, {chordOfPitches({"c'", "eqf'", "g'"}, Duration::whole())}), Fraction(0));
    const GuideVerdict chromatic(p("eqf''"), major, neutralTriad);
    EXPECT_EQ(chromatic.rank(), Rank::chordTone);
    EXPECT_TRUE(chromatic.isChromaticChordTone());
    EXPECT_EQ(chromatic.explanation(false), "out of scale \u00B7 3rd of C");

    const GuideVerdict borrowed(p("bf'"), major, std::nullopt);
    EXPECT_EQ(borrowed.rank(), Rank::substitute);
    EXPECT_EQ(borrowed.explanation(false), "substitute \u00B7 Mixolydian's degree 7");
    EXPECT_EQ(GuideVerdict(p("bf'"), std::nullopt, std::nullopt).explanation(false), "");
    EXPECT_EQ(GuideVerdict(p("bf'"), std::nullopt, std::nullopt).rank(), Rank::unguided);
    EXPECT_EQ(GuideVerdict(p("e'"), major, std::nullopt).rank(), Rank::inKey);
    EXPECT_EQ(GuideVerdict(p("b'"), major, std::nullopt).explanation(false), "in key \u00B7 degree 7");

    // The words form names the chord root and the clashing tone in words.
    const auto bFlat = GuideChord::fromBar(Bar(1, {spelledSymbol(20, "bf", std::nullopt, Duration::whole())}), Fraction(0));
    const GuideVerdict clash(p("bqf'"), major, bFlat);
    EXPECT_EQ(clash.explanation(false), "out \u00B7 1 quarter tone below degree 7 \u00B7 clashes with B\u266D");
    EXPECT_EQ(clash.explanation(true), "out \u00B7 1 quarter tone below degree 7 \u00B7 clashes with B flat");
    const GuideVerdict root(p("bf"), major, bFlat);
    EXPECT_EQ(root.explanation(false), "substitute \u00B7 Mixolydian's degree 7 \u00B7 root of B\u266D");
    EXPECT_EQ(root.explanation(true), "substitute \u00B7 Mixolydian's degree 7 \u00B7 root of B flat");
    EXPECT_EQ(rawValue(Rank::outClash), 7);
}

TEST(HarmonyGuide, RastOnCHearsItsOwnQuarterTones) {
    // In maqam Rast the neutral third is at home, and the lowered seventh is the
    // descending form's.
    const ScaleResolution rast = library("RAST", 0);
    const auto neutralTriad = GuideChord::fromBar(Bar(1, {chordOfPitches({"c", "eqf", "g"}, Duration::whole())}), Fraction(0));
    const GuideVerdict third(p("eqf'"), rast, neutralTriad);
    EXPECT_EQ(third.rank(), Rank::chordTone);
    EXPECT_FALSE(third.isChromaticChordTone());
    EXPECT_EQ(third.explanation(false), "in key \u00B7 degree 3 \u00B7 3rd of C");
    const GuideVerdict seventh(p("bf'"), rast, std::nullopt);
    EXPECT_EQ(seventh.rank(), Rank::alternate);
    EXPECT_EQ(seventh.explanation(false), "alternate \u00B7 degree 7, descending");
}

TEST(HarmonyGuide, MarksOfASong) {
    const Song song = tune();
    EXPECT_EQ(onset(song.tracks[0].bars[1], 2), Fraction(1, 2));
    EXPECT_EQ(onset(song.tracks[0].bars[1], 9), Fraction(1));
    EXPECT_EQ(chordBars(song).size(), 3U);
    EXPECT_EQ(guideChord(song, 2, Fraction(1, 4))->root, 10);
    EXPECT_FALSE(guideChord(song, 2, Fraction(3, 4)));
    EXPECT_FALSE(guideChord(song, 9, Fraction(0)));
    EXPECT_EQ(scaleResolution(song, 2)->scale.code, "MAJ");
    EXPECT_EQ(guideVerdict(song, p("a'"), 2, Fraction(0)).harmony, HarmonyVerdict::chordTone(VerdictRole::third, "F"));

    const auto marks = ScaleGuide{song}.marks();
    const std::map<GuideNoteKey, std::string> expected{
        // Bar 1, over C: the neutral third clashes with E.
        {GuideNoteKey{0, 1, Fraction(3, 4)}, "out \u00B7 1 quarter tone below degree 3 \u00B7 clashes with E"},
        // Bar 2, over F the D quarter-sharp fits as a sixth (no mark); after the chords rest
        // the A quarter-sharp has no chord, so the scale part stands alone.
        {GuideNoteKey{0, 2, Fraction(3, 4)}, "out \u00B7 1 quarter tone above degree 6"},
        // Bar 3: the chord of notes gets no mark, the F quarter-sharp has no chord.
        {GuideNoteKey{0, 3, Fraction(1, 4)}, "out \u00B7 1 quarter tone above degree 4"},
    };
    EXPECT_EQ(marks, expected);
    const auto onlyBar2 = ScaleGuide{song}.marks([](std::int64_t, std::int64_t bar) { return bar == 2; });
    EXPECT_EQ(onlyBar2.size(), 1U);

    // The worst note of a chord at a bar.
    const auto verdict = chordScaleVerdict(song, {p("c'"), p("eqf'")}, 1);
    EXPECT_EQ(verdict.worst, ScaleVerdict::out(3, -1));
    EXPECT_EQ(verdict.outOfScaleCount, 1);
}

TEST(HarmonyGuide, ASongWithoutChordsStillMarksOutOfScaleNotes) {
    Song song = tune();
    song.tracks.pop_back();
    const auto marks = ScaleGuide{song}.marks();
    EXPECT_EQ(marks.at(GuideNoteKey{0, 1, Fraction(3, 4)}), "out \u00B7 1 quarter tone below degree 3");
    EXPECT_EQ(marks.size(), 4U);
}

} // namespace ondrel::sketch
