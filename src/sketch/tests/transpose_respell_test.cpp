#include "sketch/model/bar.hpp"
#include "sketch/model/event.hpp"
#include "sketch/grid/bar_transposition.hpp"
#include "sketch/grid/transpose_spelling.hpp"
#include "sketch/pitch/scale_library.hpp"

#include <gtest/gtest.h>

namespace ondrel::sketch {
namespace {

// Letter, accidental in quarter tones, octave (3 is the unmarked octave).
Pitch pitchOf(std::int64_t letter, std::int64_t accidental, std::int64_t octave) { return Pitch(letter, accidental, octave); }

const Duration quarterLength = Duration::quarter();

struct PitchCase {
    const char* what;
    Pitch from;
    Interval by;
    std::optional<Pitch> to;
    std::int64_t respelled;
};

TEST(TransposeRespell, MovesOnePitchByLetterElseRespeltElseOutOfRange) {
    const std::vector<PitchCase> cases{
        {"c up a major third is e", pitchOf(0, 0, 4), Interval(2, 8), pitchOf(2, 0, 4), 0},
        {"c up a diminished fourth is f flat", pitchOf(0, 0, 4), Interval(3, 8), pitchOf(3, -2, 4), 0},
        {"b up a second crosses the octave", pitchOf(6, 0, 3), Interval(1, 4), pitchOf(0, 2, 4), 0},
        {"g double sharp up an augmented unison is respelt", pitchOf(4, 4, 3), Interval(0, 2), Pitch(std::int64_t{92}), 1},
        {"slot 210 up 8 slots leaves the range", Pitch(std::int64_t{210}), Interval(2, 8), std::nullopt, 0},
        {"c, down below slot 0 leaves the range", pitchOf(0, 0, 0), Interval(-1, -4), std::nullopt, 0},
    };
    for (const auto& c : cases) {
        std::int64_t respelled = 0;
        bool outOfRange = false;
        EXPECT_EQ(transposeSpelling(c.from, c.by, std::nullopt, respelled, outOfRange), c.to) << c.what;
        EXPECT_EQ(respelled, c.respelled) << c.what;
        EXPECT_EQ(outOfRange, !c.to.has_value()) << c.what;
    }
}

TEST(TransposeRespell, RespeltPitchesFollowTheResolution) {
    const auto major = ScaleLibrary::builtIn().scale("MAJ");
    ASSERT_TRUE(major);
    std::int64_t respelled = 0;
    bool outOfRange = false;
    // f double sharp up a semitone by letter would need a triple sharp: a flat in A flat major,
    // g sharp by the default table.
    const Pitch fDoubleSharp = pitchOf(3, 4, 3);
    EXPECT_EQ(transposeSpelling(fDoubleSharp, Interval(0, 2), ScaleResolution(*major, 16), respelled, outOfRange),
              pitchOf(5, -2, 3));
    EXPECT_EQ(transposeSpelling(fDoubleSharp, Interval(0, 2), std::nullopt, respelled, outOfRange), pitchOf(4, 2, 3));
    EXPECT_EQ(respelled, 2);
    EXPECT_FALSE(outOfRange);
}

TEST(TransposeRespell, EventsOfEveryKind) {
    std::int64_t respelled = 0;
    bool outOfRange = false;

    Event note = Event::note(pitchOf(0, 0, 4), quarterLength, true);
    note.pitchDisplay = {PitchDisplay{true, PitchDisplay::Accidental::cautionary}};
    transposeSpelling(note, Interval(2, 8), std::nullopt, respelled, outOfRange);
    EXPECT_EQ(note.kind(), Event::Kind::note(pitchOf(2, 0, 4)));
    // Parentheses stay; the cautionary sign belonged to the old spelling.
    EXPECT_EQ(note.pitchDisplay, (std::vector<PitchDisplay>{PitchDisplay{true, PitchDisplay::Accidental::auto_}}));
    EXPECT_TRUE(note.wholeTie);

    // One pitch out of range: the whole chord stays, the flag is set.
    const Event chord = Event::chord({pitchOf(0, 0, 4), Pitch(std::int64_t{210})}, quarterLength);
    Event movedChord = chord;
    transposeSpelling(movedChord, Interval(2, 8), std::nullopt, respelled, outOfRange);
    EXPECT_EQ(movedChord, chord);
    EXPECT_TRUE(outOfRange);

    // Chord symbols wrap around the octave; the quality stays and no bass appears.
    outOfRange = false;
    Event symbol = Event::chordSymbol(ChordSymbol{22, "b", "m7", std::nullopt, std::nullopt}, quarterLength);
    transposeSpelling(symbol, Interval(1, 4), std::nullopt, respelled, outOfRange);
    EXPECT_EQ(symbol.kind(), Event::Kind::chordSymbol(ChordSymbol{2, "cs", "m7", std::nullopt, std::nullopt}));
    // A bass without a written name is named from its pitch class first.
    Event slash = Event::chordSymbol(ChordSymbol{0, "c", std::nullopt, 8, std::nullopt}, quarterLength);
    transposeSpelling(slash, Interval(3, 10), std::nullopt, respelled, outOfRange);
    EXPECT_EQ(slash.kind(), Event::Kind::chordSymbol(ChordSymbol{10, "f", std::nullopt, 18, "a"}));
    EXPECT_FALSE(outOfRange);
    EXPECT_EQ(respelled, 0);

    // Rests, clefs and drums keep their content; grace notes move one by one.
    Event rest = Event::rest(quarterLength);
    rest.grace = GraceGroup{GraceGroup::Style::grace,
                            {GraceNote{{pitchOf(0, 0, 4)}, Duration::eighth()},
                             GraceNote{{Pitch(std::int64_t{210})}, Duration::eighth()}}};
    transposeSpelling(rest, Interval(2, 8), std::nullopt, respelled, outOfRange);
    EXPECT_EQ(rest.kind(), Event::Kind::rest());
    EXPECT_EQ(rest.grace->notes[0].pitches, std::vector<Pitch>{pitchOf(2, 0, 4)});
    EXPECT_EQ(rest.grace->notes[1].pitches, std::vector<Pitch>{Pitch(std::int64_t{210})});
    EXPECT_TRUE(outOfRange);
    Event clef = Event::clef("bass");
    transposeSpelling(clef, Interval(2, 8), std::nullopt, respelled, outOfRange);
    EXPECT_EQ(clef, Event::clef("bass"));
}

TEST(TransposeRespell, NoteNamesInText) {
    struct Case {
        const char* name;
        Interval by;
        bool pitchClassOnly;
        std::optional<std::string> result;
        std::int64_t respelled;
        bool outOfRange;
    };
    const std::vector<Case> cases{
        {"c''", Interval(2, 8), true, "e", 0, false},
        {"c''", Interval(2, 8), false, "e''", 0, false},
        {"b", Interval(1, 2), false, "c'", 0, false},
        {"gss", Interval(0, 2), true, "bf", 1, false},
        {"as'''''", Interval(4, 14), false, std::nullopt, 0, true},
        {"hello", Interval(2, 8), false, std::nullopt, 0, false},
    };
    for (const auto& c : cases) {
        std::int64_t respelled = 0;
        bool outOfRange = false;
        EXPECT_EQ(transposeNoteName(c.name, c.by, c.pitchClassOnly, std::nullopt, respelled, outOfRange), c.result)
            << c.name;
        EXPECT_EQ(respelled, c.respelled) << c.name;
        EXPECT_EQ(outOfRange, c.outOfRange) << c.name;
    }
}

TEST(TransposeRespell, BarsMoveEveryVoiceAndTheKeptText) {
    std::int64_t respelled = 5;
    const Bar empty(3, {});
    EXPECT_EQ(transposedSpelling(empty, Interval(2, 8), std::nullopt, respelled), empty);
    EXPECT_EQ(respelled, 5);

    Bar voiced(2, {Event::note(pitchOf(0, 0, 4), Duration::half())}, {}, std::nullopt,
               {BarVoice(Fraction(0), {Event::note(pitchOf(4, 0, 3), Duration::half())})}, {"\\break"});
    Bar expected = voiced;
    expected.events[0].assignKind(Event::Kind::note(pitchOf(2, 0, 4)));
    expected.voices[0].events[0].assignKind(Event::Kind::note(pitchOf(6, 0, 3)));
    EXPECT_EQ(transposedSpelling(voiced, Interval(2, 8), std::nullopt, respelled), expected);

    Verbatim kept{"<c' e'>4 c:m", VerbatimReason::tremolo(), {{1, 3}, {4, 6}}, {{9, 10}}, {}, {}};
    const Bar keptBar(1, {}, {}, kept);
    const auto movedKept = transposedSpelling(keptBar, Interval(1, 4), std::nullopt, respelled);
    ASSERT_TRUE(movedKept);
    EXPECT_EQ(movedKept->verbatim->text, "<d' fs'>4 d:m");
    EXPECT_EQ(movedKept->verbatim->pitchRanges, (std::vector<HalfOpenRange>{{1, 3}, {4, 7}}));

    // The second event cannot move: no bar, but the first and third respellings count.
    respelled = 0;
    const Bar failing(1, {Event::note(pitchOf(4, 4, 3), quarterLength), Event::note(Pitch(std::int64_t{210}), quarterLength),
                          Event::note(pitchOf(4, 4, 3), quarterLength)});
    EXPECT_EQ(transposedSpelling(failing, Interval(0, 6), std::nullopt, respelled), std::nullopt);
    EXPECT_EQ(respelled, 2);
}

} // namespace
} // namespace ondrel::sketch
