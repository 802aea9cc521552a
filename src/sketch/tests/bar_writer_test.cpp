#include "sketch/writer/bar_writer.hpp"
#include "song_builders.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace ondrel::sketch {

namespace {

using Positions = std::map<std::int64_t, std::vector<std::int64_t>>;

Duration d(std::int64_t base, std::int64_t dots = 0, std::vector<std::int64_t> multipliers = {}) {
    return Duration{base, dots, std::move(multipliers)};
}
Event noteOf(std::string_view name, std::optional<Duration> duration = Duration::quarter(), bool tied = false,
           std::vector<std::string> marks = {}) {
    return Event::note(p(name), duration, tied, std::move(marks));
}
Event scaled(Event event, Fraction scale) {
    event.scale = scale;
    return event;
}
TupletRun run(Fraction onset, Fraction length, bool joined = false, TupletRatio ratio = TupletRatio{3, 2}) {
    return TupletRun{ratio, onset, length, joined};
}

std::string text(const Bar& bar, bool isCadenza = false, bool writeClefs = true, bool allDurations = false,
                 bool keepRemarks = true) {
    return writeBar(bar, isCadenza, writeClefs, allDurations, keepRemarks, {}, {}).text;
}

} // namespace

TEST(BarWriter, WritesTheWorkedExampleWithItsPositions) {
    Event chord = Event::chord({p("c'"), p("e'"), p("g'")}, Duration::quarter());
    chord.pitchTies = {false, true, false};
    Event last = noteOf("g'");
    last.grace = GraceGroup{GraceGroup::Style::acciaccatura, {GraceNote{{p("a''")}, Duration::eighth()}}};
    last.remark = Remark{"check", "0 . 3"};
    const Bar bar(1,
                  {scaled(noteOf("c'", Duration::eighth()), Fraction(2, 3)),
                   scaled(noteOf("d'", Duration::eighth()), Fraction(2, 3)),
                   scaled(noteOf("e'", Duration::eighth()), Fraction(2, 3)), chord, Event::rest(Duration::quarter()), last},
                  {run(Fraction(0), Fraction(1, 4))});
    const WrittenBar written = writeBar(bar, false, true, false, true, {}, {});
    EXPECT_EQ(written.text, "\\tuplet 3/2 { c'8 d' e' } <c' e'~ g'>4 r \\acciaccatura { a''8 } "
                            "\\footnote #'(0 . 3) \"check\" g'4 |");
    EXPECT_EQ(written.positions,
              (Positions{{0, {14}}, {1, {18}}, {2, {21}}, {3, {26, 27, 30, 34}}, {4, {39}}, {5, {92}}}));
    EXPECT_EQ(written.leadingClef, std::nullopt);
}

TEST(BarWriter, WritesEventsOfEveryKind) {
    Event display = Event::chord({p("c'"), p("e'"), p("g'")}, Duration::half());
    display.pitchDisplay = {PitchDisplay{}, PitchDisplay{true, PitchDisplay::Accidental::cautionary},
                            PitchDisplay{false, PitchDisplay::Accidental::forced}};
    Event tiedBoth = Event::chord({p("c'"), p("e'")}, Duration::half(), true);
    tiedBoth.pitchTies = {true, false};
    Event graced = noteOf("c'", Duration::quarter());
    graced.grace = GraceGroup{GraceGroup::Style::grace,
                              {GraceNote{{p("c''")}, Duration::sixteenth()}, GraceNote{{p("d''")}, Duration::sixteenth()},
                               GraceNote{{p("e''"), p("g''")}, Duration::eighth()}}};
    Event small = noteOf("c'");
    small.size = NoteSize::small;
    Event slurred = noteOf("d'", Duration::quarter(), false, {"("});
    slurred.slurLine = CurveLine::dashed;

    const ChordSymbol minor{0, "c", "m7", 20, std::nullopt};
    const ChordSymbol named{14, "g", std::nullopt, 22, "b"};

    const std::vector<std::pair<Bar, std::string>> cases{
        {Bar(1, {}), " |"},
        {Bar(1, {noteOf("c'"), noteOf("d'"), noteOf("e'", Duration::half())}), "c'4 d' e'2 |"},
        {Bar(1, {noteOf("c'", d(4, 1)), noteOf("d'", Duration::eighth()), noteOf("e'", d(4, 1))}), "c'4. d'8 e'4. |"},
        {Bar(1, {Event::spacer(d(4, 0, {3})), Event::rest(d(0))}), "s4*3 r\\breve |"},
        {Bar(1, {noteOf("c'", Duration::half(), true, {"->"}), noteOf("c'", Duration::half())}), "c'2->~ c' |"},
        {Bar(1, {noteOf("c'", Duration::whole(), false, {"\\p", "_\"dolce\"", "-."})}), "c'1\\p _\"dolce\"-. |"},
        {Bar(1, {noteOf("bf,", Duration::quarter()), noteOf("fss'''"), noteOf("eqf"), noteOf("atqs,,")}),
         "bf,4 fss''' eqf atqs,, |"},
        {Bar(1, {display}), "<c' \\parenthesize e'? g'!>2 |"},
        {Bar(1, {tiedBoth}), "<c'~ e'>2 |"},
        {Bar(1, {graced}), "\\grace { c''16 d'' <e'' g''>8 } c'4 |"},
        {Bar(1, {Event::drums({DrumHit{"bd"}, DrumHit{"sn"}}, Duration::quarter()),
                 Event::drums({DrumHit{"hh"}}, Duration::quarter(), true)}),
         "<bd sn>4 hh~ |"},
        {Bar(1, {Event::chordSymbol(minor, Duration::half()), Event::chordSymbol(named, Duration::half())}),
         "c2:m7/bf g/b |"},
        {Bar(1, {Event(EventKind::figure("6 4"), Duration::half()), Event::rest(Duration::half(), {"\\fermata"})}),
         "<6 4>2 r\\fermata |"},
        {Bar(1, {small, slurred, noteOf("e'", Duration::half(), false, {")"})}, {}, std::nullopt, {}, {"\\break"}),
         "\\small c'4 \\normalsize \\slurDashed d'( e'2) \\break \\slurSolid |"},
        // A timed event without a duration makes the next one write its own.
        {Bar(1, {noteOf("c'"), Event::chordSymbol(minor, std::nullopt), noteOf("d'")}), "c'4 c:m7/bf d'4 |"},
    };
    for (const auto& [bar, expected] : cases) {
        EXPECT_EQ(text(bar), expected);
    }
    EXPECT_EQ(text(Bar(1, {noteOf("c'"), noteOf("d'")}), false, true, true), "c'4 d'4 |");
}

TEST(BarWriter, WritesTupletBrackets) {
    const Fraction third(2, 3);
    auto eighths = [&](std::vector<std::string> names) {
        std::vector<Event> events;
        for (const auto& name : names) {
            events.push_back(scaled(noteOf(name, Duration::eighth()), third));
        }
        return events;
    };
    auto six = eighths({"c'", "d'", "e'", "f'", "g'", "a'"});
    const Bar joined(1, six, {run(0, Fraction(1, 4), true), run(Fraction(1, 4), Fraction(1, 4))});
    EXPECT_EQ(text(joined), "\\tuplet 3/2 { c'8 d' e' f' g' a' } |");

    six[3].commands = {"\\once \\hideNotes"};
    const Bar split(1, six, joined.runs);
    EXPECT_EQ(text(split), "\\tuplet 3/2 { c'8 d' e' } \\once \\hideNotes \\tuplet 3/2 { f'8 g' a' } |");

    auto three = eighths({"c'", "d'", "e'"});
    three.push_back(noteOf("f'", Duration::eighth()));
    const Bar afterBracket(1, three, {run(0, Fraction(1, 4))}, std::nullopt, {}, {"\\bar \"||\""});
    EXPECT_EQ(text(afterBracket), "\\tuplet 3/2 { c'8 d' e' } f'8 \\bar \"||\" |");

    const Bar openAtEnd(1, eighths({"c'", "d'", "e'"}), {run(0, Fraction(1, 4))}, std::nullopt, {}, {"\\break"});
    EXPECT_EQ(text(openAtEnd), "\\tuplet 3/2 { c'8 d' e' } \\break |");

    auto late = eighths({"c'", "d'", "e'"});
    late.insert(late.begin(), noteOf("b", Duration::eighth()));
    const Bar missed(1, late, {run(Fraction(1, 16), Fraction(1, 4)), run(Fraction(1, 8), Fraction(1, 4))});
    EXPECT_EQ(text(missed), "b8 c' d' e' |");
}

TEST(BarWriter, PlacesClefs) {
    const Bar bar(1, {Event::clef("bass"), noteOf("c"), Event::clef("treble_8"), noteOf("c'")});
    const WrittenBar written = writeBar(bar, false, true, false, true, {}, {});
    EXPECT_EQ(written.leadingClef, "\\clef bass");
    EXPECT_EQ(written.text, "c4 \\clef \"treble_8\" c' |");
    EXPECT_EQ(written.positions, (Positions{{1, {0}}, {2, {3}}, {3, {20}}}));

    const WrittenBar plain = writeBar(bar, false, false, false, true, {}, {});
    EXPECT_EQ(plain.leadingClef, std::nullopt);
    EXPECT_EQ(plain.text, "c4 c' |");
}

TEST(BarWriter, WritesDirectionsAndRestatements) {
    Event own = noteOf("e'");
    own.commands = {"\\stemUp"};
    const Bar bar(1, {noteOf("c'"), own});
    const WrittenBar written = writeBar(bar, false, true, false, true, {{0, VoiceDirection::voiceTwo},
                                                                          {1, VoiceDirection::oneVoice}},
                                       {{1, {"\\override Slur.direction = #UP"}}});
    EXPECT_EQ(written.text, "\\voiceTwo c'4 \\oneVoice \\override Slur.direction = #UP \\stemUp e' |");
    EXPECT_EQ(written.positions.at(1), std::vector<std::int64_t>{63});
}

TEST(BarWriter, WritesRemarksAsFootnotes) {
    EXPECT_EQ(footnoteText(Remark{"one \"quoted\" line", "1 . 2"}),
              "\\footnote #'(1 . 2) \"one \\\"quoted\\\" line\" ");
    EXPECT_EQ(footnoteText(Remark{"two\nlines", "0 . 3"}),
              "\\footnote #'(0 . 3) \\markup \\column { \"two\" \"lines\" } ");
    EXPECT_EQ(footnoteText(Remark{"", "0 . 3"}), "\\footnote #'(0 . 3) \"\" ");

    Event remarked = noteOf("c'");
    remarked.remark = Remark{"why", "0 . 3"};
    EXPECT_EQ(text(Bar(1, {remarked}), false, true, false, false), "c'4 |");
}

TEST(BarWriter, WritesBarsKeptAsWritten) {
    Bar bar(1, {noteOf("c'")});
    bar.verbatim = Verbatim{"<< { c'4 } \\\\ { \\footnote #'(0 . 3) \"x\" e4 } >>", VerbatimReason::voices(), {}, {}, {}, {}};
    EXPECT_EQ(text(bar), "<< { c'4 } \\\\ { \\footnote #'(0 . 3) \"x\" e4 } >> |");
    EXPECT_EQ(text(bar, true, true, false, false), "<< { c'4 } \\\\ { e4 } >> \\bar \"|\"");
    const WrittenBar directed = writeBar(bar, false, true, false, true,
                                         {{3, VoiceDirection::voiceOne}, {1, VoiceDirection::voiceTwo}}, {});
    EXPECT_EQ(directed.text.substr(0, 11), "\\voiceTwo <");
    EXPECT_TRUE(directed.positions.empty());
    EXPECT_EQ(directed.leadingClef, std::nullopt);
}

TEST(BarWriter, AChordOffsetCountsTiesAndParentheses) {
    Event chord = Event::chord({p("c'"), p("e'"), p("g'")}, Duration::quarter());
    chord.pitchTies = {false, true, false};
    chord.pitchDisplay = {PitchDisplay{}, PitchDisplay{true, PitchDisplay::Accidental::auto_}};
    EXPECT_EQ(bodyText(chord, true), "<c' \\parenthesize e'~ g'>4");
    EXPECT_EQ(pitchOffsets(chord), (std::vector<std::int64_t>{0, 1, 18, 22}));
    EXPECT_EQ(pitchOffsets(Event::drums({DrumHit{"bd"}, DrumHit{"sn"}}, Duration::quarter())),
              (std::vector<std::int64_t>{0, 1, 4}));
}

TEST(BarWriter, APitchWithoutANameIsABrokenInvariant) {
    const Bar bar(1, {Event::note(Pitch(0, 6, 4), Duration::quarter())});
#ifdef NDEBUG
    EXPECT_THROW(text(bar), std::logic_error);
#else
    EXPECT_DEATH(text(bar), "no written name");
#endif
}

} // namespace ondrel::sketch
