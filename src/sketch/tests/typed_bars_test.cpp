#include "sketch/clips/bar_draft_length.hpp"
#include "sketch/grid/grid_error.hpp"
#include "sketch/reader/parse_result.hpp"
#include "sketch/rebar/read_bars.hpp"
#include "sketch/rebar/replace_bars.hpp"
#include "edit_test_songs.hpp"

#include <gtest/gtest.h>

namespace ondrel::sketch {
namespace {

std::string typingRefusal(const Song& song, std::int64_t from, const std::string& text) {
    try {
        ReadBars read = readBars(song, 0, from, text);
        return "read " + std::to_string(read.bars.size()) + " bars";
    } catch (const GridError& error) {
        return error.errorDescription();
    }
}

TEST(TypedBars, RefusalsTellWhatToWriteInstead) {
    const Song song = sketch("\\time 4/4\n  s1*8 |", "c'1 | c'1 | c'1 | c'1 | c'1 | c'1 | c'1 | c'1 |");
    struct Case {
        std::int64_t from;
        std::string text;
        std::string sentence;
    };
    const std::vector<Case> cases = {
        {1, "  \n ", "There are no bars to write."},
        {1, "\\relative c' { c d e f }", "\\relative is not allowed here: write the bars out, one after another."},
        {1, "\\repeat volta 2 { c'1 | }", "\\repeat is not allowed here: write the bars out, one after another."},
        {1, "\\repeat tremolo 4 { c'16 d' } c'2 |", "read 1 bars"},
        {1, "c'1 |\n\\time 3/4 c'2. |", "Line 2: \\key, \\time, \\tempo, section marks and bar-line commands belong in "
                                        "the form, not in a track."},
        {7, "c'1 | d'1 | e'1 |", "The text holds 3 bars from bar 7, but the form ends at bar 8."},
        {1, "c'1 | \\clef bass", "The text ends with a \\clef, which belongs at the start of the next bar."},
        {1, "c'1 } y = { d'1", "The text is not a run of bars; write only the bars, with | between them."},
        {2, "c'2 | d'1 |", "Bar 2 holds 2/4 of 4/4."},
        {1, "c'1 d'1 |", "read 2 bars"},
        {1, "c'1 d'16 |", "Bar 1 holds 17/16 of 4/4."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(typingRefusal(song, c.from, c.text), c.sentence);
    }
}

TEST(TypedBars, SyntaxErrorsNameTheTypedColumn) {
    const Song song = sketch("\\time 4/4\n  s1*2 |", "c'1 | c'1 |");
    std::string first = typingRefusal(song, 1, "c'1 | < |");
    std::string later = typingRefusal(song, 1, "c'1 |\n< |");
    EXPECT_NE(first.find("line 1"), std::string::npos) << first;
    EXPECT_NE(later.find("line 2"), std::string::npos) << later;
}

TEST(TypedBars, TextInheritsTheDurationAndStylesBeforeIt) {
    const Song song = sketch("\\time 4/4\n  s1*4 |",
                             "c'4 d' e' f'8 g' | c'1 | \\tieDashed c'2. ~ c'4-> | c'1 |");
    const std::vector<Bar>& bars = song.tracks[0].bars;
    EXPECT_EQ(readingCarry(song, 2, 0, bars).duration, Duration::eighth());
    EXPECT_EQ(readingCarry(song, 1, 0, bars).duration, Duration::quarter());
    ReadingCarry afterKept = readingCarry(song, 4, 0, bars);
    EXPECT_EQ(afterKept.duration, Duration::quarter());
    EXPECT_EQ(afterKept.tieLine, CurveLine::dashed);
    // A plain bar between ends the style search.
    EXPECT_EQ(readingCarry(song, 3, 0, bars).tieLine, CurveLine::solid);
    // Typed notes without durations read as eighths after the first bar.
    EXPECT_EQ(typingRefusal(song, 2, "c'8 d' e' f' g' a' b' c'' |"), "read 1 bars");
    EXPECT_EQ(typingRefusal(song, 2, "c' d' e' f' g' a' b' c'' |"), "read 1 bars");
}

TEST(TypedBars, LengthProblemsAndDurationPins) {
    const Song song = sketch("\\time 4/4\n  s1*4 |", "c'1 | c'1 | c'1 | c'1 |");
    EXPECT_EQ(typedLengthProblem(song, "c'1 d'1 |", 0, 1), std::nullopt);
    EXPECT_EQ(typedLengthProblem(song, "c'1 d'16 |", 0, 1), "Bar 1 holds 17/16 of 4/4.");
    EXPECT_EQ(typedLengthProblem(song, "c'2 |", 0, 3), "Bar 3 holds 2/4 of 4/4.");

    EXPECT_EQ(ReadBars::pinFirstDuration("c'' d''", Duration::quarter(), TrackKind::notes), "c''4 d''");
    EXPECT_EQ(ReadBars::pinFirstDuration("<c e g> d", Duration::quarter(), TrackKind::notes), "<c e g>4 d");
    EXPECT_EQ(ReadBars::pinFirstDuration("<c e g>-> d", Duration{8, 1, {}}, TrackKind::notes), "<c e g>8.-> d");
    EXPECT_EQ(ReadBars::pinFirstDuration("c:m7 f", Duration::quarter(), TrackKind::chords), "c4:m7 f");
    EXPECT_EQ(ReadBars::pinFirstDuration("c'2 d'", Duration::quarter(), TrackKind::notes), "c'2 d'");

    BarDraftLength length{3, Fraction(5, 8), Fraction(3, 4), Meter(4, 4)};
    EXPECT_EQ(length.message(), "Bar 3 holds 5/8 of 3/4.");
    EXPECT_EQ(length.lengthText(Fraction(1)), "4/4");
    EXPECT_EQ(length.lengthText(Fraction(5, 16)), "5/16");
    EXPECT_EQ((BarDraftLength{1, Fraction(1), Fraction(1), Meter(6, 8)}).lengthText(Fraction(3, 4)), "6/8");
    EXPECT_EQ((BarDraftLength{1, Fraction(1), Fraction(1), std::nullopt}).lengthText(Fraction(3, 4)), "3/4");
}

TEST(TypedBars, TiesAreJudgedBySounds) {
    Event chord = Event::chord({Pitch("c'"), Pitch("e'")}, Duration::whole(), true);
    Bar tied(1, {chord});
    EXPECT_EQ(endTieContinues(tied, Bar(2, {Event::chord({Pitch("e'"), Pitch("g'")}, Duration::whole())})), true);
    EXPECT_EQ(endTieContinues(tied, Bar(2, {Event::note(Pitch("d'"), Duration::whole())})), false);
    EXPECT_EQ(endTieContinues(tied, Bar(2, {Event::rest(Duration::whole())})), false);
    EXPECT_EQ(endTieContinues(Bar(1, {Event::note(Pitch("c'"), Duration::whole())}), tied), std::nullopt);
    // Only the tied pitch of a partly tied chord carries over.
    Bar partly(1, {chord.withTies({false, true})});
    EXPECT_EQ(endTieContinues(partly, Bar(2, {Event::note(Pitch("c'"), Duration::whole())})), false);

    EXPECT_EQ(openingText(Bar(1, {Event::clef("bass"), Event::note(Pitch("c''"), Duration::whole())})), "c''");
    EXPECT_EQ(openingText(tied), "<c' e'>");
    EXPECT_EQ(openingText(Bar(1, {Event::rest(Duration::whole())})), "a rest");
    EXPECT_EQ(openingText(Bar(1, {})), "nothing");
}

} // namespace
} // namespace ondrel::sketch
