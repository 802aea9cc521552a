#include "sketch/grid/form_spec.hpp"
#include "sketch/edit/song_edit_command.hpp"
#include "sketch/grid/grid_error.hpp"
#include "sketch/reader/parse_result.hpp"
#include "sketch/rebar/rebar.hpp"
#include "sketch/rebar/rebar_cut.hpp"
#include "sketch/rebar/rebar_report.hpp"
#include "sketch/rebar/stream_unit.hpp"
#include "sketch/writer/sketch_writer.hpp"
#include "edit_test_songs.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

namespace ondrel::sketch {
namespace {

using Strings = std::vector<std::string>;

Event noteLasting(const char* name, std::int64_t base, bool tied = false, Strings marks = {}) {
    return Event::note(Pitch(name), Duration::make(base), tied, std::move(marks));
}

Event dotted(Event e) {
    e.duration->dots = 1;
    return e;
}

FormSpec specOf(const Song& song) {
    std::optional<FormSpec> spec = FormSpec::fromForm(song.form);
    if (!spec) throw std::runtime_error("form not editable");
    return *spec;
}

std::string melodyText(const Song& song) {
    std::string text = writeSketch(song);
    auto start = text.find("melody = {");
    return text.substr(start, text.find('}', start) - start + 1);
}

TEST(UnitStream, TiesContinueUnitsAcrossBarLines) {
    Event clef = Event::clef("bass");
    struct Case {
        const char* what;
        std::vector<Bar> bars;
        std::size_t units;
        std::function<void(const StreamUnit::Stream&)> check;
    };
    const std::vector<Case> cases = {
        {"a tied half note into a marked half note is one unit with a continuation",
         {Bar(1, {noteLasting("c'", 1, false), noteLasting("c'", 2, true)}), Bar(2, {noteLasting("c'", 2, false, {"->"})})}, 2,
         [](const StreamUnit::Stream& s) {
             EXPECT_EQ(s.units[1].length, Fraction(1));
             EXPECT_EQ(s.units[1].events.size(), 2u);
             ASSERT_EQ(s.units[1].continuations.size(), 1u);
             EXPECT_EQ(s.units[1].continuations[0].offset, Fraction(1, 2));
             EXPECT_EQ(s.units[1].continuations[0].marks, Strings{"->"});
         }},
        {"a clef before the continuation leads it",
         {Bar(1, {noteLasting("c'", 1, true)}), Bar(2, {clef, noteLasting("c'", 1)})}, 1,
         [clef](const StreamUnit::Stream& s) {
             ASSERT_EQ(s.units[0].continuations.size(), 1u);
             EXPECT_EQ(s.units[0].continuations[0].leading, std::vector<Event>{clef});
             EXPECT_FALSE(s.units[0].tiedOut);
         }},
        {"a note tied into a chord holding it",
         {Bar(1, {noteLasting("c'", 1, true)}), Bar(2, {Event::chord({Pitch("c'"), Pitch("e'")}, Duration::whole())})}, 2,
         [](const StreamUnit::Stream& s) {
             EXPECT_TRUE(s.units[0].tiedNext);
             EXPECT_FALSE(s.units[0].tieLost);
             EXPECT_FALSE(s.units[0].tiedOut);
         }},
        {"a note tied into another pitch loses its tie",
         {Bar(1, {noteLasting("c'", 1, true)}), Bar(2, {noteLasting("d'", 1)})}, 2,
         [](const StreamUnit::Stream& s) { EXPECT_TRUE(s.units[0].tieLost); }},
        {"per-pitch ties stay tied out and are never followed",
         {Bar(1, {Event::chord({Pitch("c'"), Pitch("e'")}, Duration::whole()).withTies({true, false}),
                  }),
          Bar(2, {Event::chord({Pitch("c'"), Pitch("e'")}, Duration::whole())})},
         2, [](const StreamUnit::Stream& s) { EXPECT_TRUE(s.units[0].tiedOut); }},
        {"whole-bar rests join into one unit",
         {Bar(1, {Event::rest(Duration::whole())}), Bar(2, {Event::rest(Duration::whole())}),
          Bar(3, {Event::rest(Duration::whole())})},
         1, [](const StreamUnit::Stream& s) { EXPECT_EQ(s.units[0].length, Fraction(3)); }},
        {"a marked rest does not join",
         {Bar(1, {Event::rest(Duration::whole(), {"\\fermata"})}), Bar(2, {Event::rest(Duration::whole())})}, 2,
         nullptr},
        {"a bar's trailing commands ride on the unit holding its last note",
         {Bar(1, {noteLasting("c'", 1, true)}), Bar(2, {noteLasting("c'", 1)}, {}, std::nullopt, {}, {"\\break"})}, 1,
         [](const StreamUnit::Stream& s) { EXPECT_EQ(s.units[0].endCommands, Strings{"\\break"}); }},
        {"duration-less events after the last note are the trailing events",
         {Bar(1, {noteLasting("c'", 1), clef})}, 1,
         [clef](const StreamUnit::Stream& s) { EXPECT_EQ(s.trailing, std::vector<Event>{clef}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StreamUnit::Stream stream = StreamUnit::units(c.bars, true);
        ASSERT_EQ(stream.units.size(), c.units);
        if (c.check) c.check(stream);
    }
    // Without joining every rest stays a unit of its own.
    EXPECT_EQ(StreamUnit::units(cases[5].bars, false).units.size(), 3u);
}

TEST(UnitStream, TripletUnitsRememberTheirRun) {
    std::vector<Event> events;
    for (const char* name : {"c'", "d'", "e'"}) events.push_back(noteLasting(name, 8).withScale(Fraction(2, 3)));
    events.push_back(noteLasting("f'", 2, true));
    events.push_back(noteLasting("f'", 4));
    Bar bar(1, events, {TupletRun{TupletRatio::triplet(), Fraction(0), Fraction(1, 4)}});
    StreamUnit::Stream stream = StreamUnit::units({bar}, true);
    ASSERT_EQ(stream.units.size(), 4u);
    ASSERT_TRUE(stream.units[1].run);
    EXPECT_EQ(stream.units[1].run->offset, Fraction(-1, 12));
    EXPECT_EQ(stream.units[1].run->length, Fraction(1, 4));
    EXPECT_FALSE(stream.units[3].run);
}

TEST(UnitStream, ChainsWriteLengthsByKind) {
    Event symbol = Event::chordSymbol(ChordSymbol{0, "c", std::nullopt, std::nullopt, std::nullopt}, Duration::quarter());
    auto fiveEighths = chain(symbol, Fraction(5, 8), {}, false);
    ASSERT_TRUE(fiveEighths);
    ASSERT_EQ(fiveEighths->size(), 1u);
    EXPECT_EQ(fiveEighths->front().duration, Duration::make(8, 0, {5}));
    EXPECT_EQ(chain(symbol, Fraction(3, 4), {}, false)->front().duration, Duration::make(2, 1));
    EXPECT_FALSE(chain(symbol, Fraction(1, 3), {}, false));

    auto notes = chain(noteLasting("c'", 4), Fraction(5, 8), {"-."}, false);
    ASSERT_TRUE(notes);
    ASSERT_EQ(notes->size(), 2u);
    EXPECT_EQ((*notes)[0].marks, Strings{"-."});
    EXPECT_TRUE((*notes)[0].wholeTie);
    EXPECT_FALSE((*notes)[1].wholeTie);
    EXPECT_TRUE(chain(noteLasting("c'", 4), Fraction(5, 8), {}, true)->back().wholeTie);
    auto rests = chain(Event::rest(Duration::quarter()), Fraction(5, 8), {}, true);
    EXPECT_FALSE(rests->front().wholeTie || rests->back().wholeTie);
    EXPECT_TRUE(chain(Event::clef("bass"), Fraction(1), {}, false)->empty());
}

TEST(UnitStream, SpanEndsAreSplitFromTheOtherMarks) {
    auto [others, ends] = splitSpanEnds({"(", ")", "-)", "^\\!", "\\<", "\\stopTextSpan", "->", "\\fermata"});
    EXPECT_EQ(others, (Strings{"(", "\\<", "->", "\\fermata"}));
    EXPECT_EQ(ends, (Strings{")", "-)", "^\\!", "\\stopTextSpan"}));
}

GridError crossing(const Fraction&) { return GridError::crossesRun(0, 1); }

TEST(RebarCut, UnitsAreCutAtTheNewBarLines) {
    StreamUnit whole;
    whole.events = {noteLasting("c'", 1, false, {")", "-."})};
    whole.length = Fraction(1);
    RebarCut cut = RebarCut::lay({whole}, {}, Fraction(3, 4), Fraction(1), TrackKind::notes, false, {}, crossing);
    ASSERT_EQ(cut.bars.size(), 2u);
    EXPECT_EQ(cut.bars[0], (std::vector<Event>{dotted(noteLasting("c'", 2, true, {"-."}))}));
    EXPECT_EQ(cut.bars[1], (std::vector<Event>{noteLasting("c'", 4, false, {")"}), Event::rest(Duration::half())}));
    EXPECT_EQ(cut.notesSplit, 1);
    EXPECT_EQ(cut.splitsByBar, (std::vector<std::int64_t>{0, 1}));
    EXPECT_EQ(cut.padding, Fraction(1, 2));

    StreamUnit symbol;
    symbol.events = {Event::chordSymbol(ChordSymbol{0, "c", std::nullopt, std::nullopt, std::nullopt}, Duration::whole())};
    symbol.length = Fraction(1);
    RebarCut struck = RebarCut::lay({symbol}, {}, Fraction(3, 4), Fraction(1), TrackKind::chords, false, {}, crossing);
    EXPECT_EQ(struck.chordsStruck, 1);
    EXPECT_EQ(struck.struckByBar, (std::vector<std::int64_t>{0, 1}));
    EXPECT_FALSE(struck.bars[0].front().wholeTie);
    EXPECT_EQ(struck.bars[1].back().kind(), EventKind::spacer());

    RebarCut empty = RebarCut::lay({}, {}, Fraction(3, 4), Fraction(0), TrackKind::notes, false, {}, crossing);
    EXPECT_EQ(empty.bars, (std::vector<std::vector<Event>>{{dotted(Event::rest(Duration::half()))}}));
    EXPECT_EQ(empty.padding, Fraction(3, 4));
}

TEST(RebarCut, RefusalsNameTheirBar) {
    StreamUnit third;
    third.events = {Event::chordSymbol(ChordSymbol{0, "c", std::nullopt, std::nullopt, std::nullopt}, Duration::whole())};
    third.length = Fraction(1, 3);
    try {
        RebarCut::lay({third}, {}, Fraction(1), Fraction(1), TrackKind::chords, false, {}, crossing);
        FAIL();
    } catch (const GridError& e) {
        EXPECT_EQ(e.errorDescription(), "Bar 1 of the re-barred music holds a length that cannot be written.");
    }
    // A triplet that the bar line at 3/4 would cut.
    StreamUnit triplet;
    triplet.events = {noteLasting("c'", 4).withScale(Fraction(2, 3))};
    triplet.start = Fraction(1, 2);
    triplet.length = Fraction(1, 2);
    triplet.run = StreamUnit::UnitRun{Fraction(0), Fraction(1, 2), TupletRatio::triplet(), false};
    EXPECT_THROW(RebarCut::lay({triplet}, {}, Fraction(3, 4), Fraction(1), TrackKind::notes, false, {}, crossing),
                 GridError);
}

TEST(Rebar, ChangingTheMeterReflowsTheMusic) {
    const Song song = sketch("\\time 4/4 \\tempo 4 = 120\n  s1*2 |", "c'1 | d'2 e'2 |");
    FormSpec from = specOf(song);
    FormSpec to = from;
    to.sections[0].meter = Meter(3, 4);
    const EditOutcome outcome = SongEditCommand::reshape(to, from).apply(song);
    EXPECT_EQ(outcome.summary, "Section 1 is 3/4: 2 bars became 3");
    ASSERT_TRUE(outcome.rebarReport);
    EXPECT_EQ(outcome.rebarReport->lines(),
              (Strings{"Section 1 is 3/4: 2 bars became 3", "1 note tied across a bar line",
                       "a quarter note of rest added at the end"}));
    EXPECT_EQ(melodyText(outcome.song), "melody = {\n  c'2.~ | c'4 d'2 | e'2 r4 |\n}");
    expectReadsBack(outcome.song);

    // A bar count set by the user is kept: the music is cut off.
    to.sections[0].barCount = 1;
    auto [cut, report] = rebar(song, to, from);
    EXPECT_EQ(report.barsDropped, (std::vector<std::int64_t>{2, 3}));
    EXPECT_EQ(report.tiesDropped, 1);
    EXPECT_EQ(cut.tracks[0].bars.size(), 1u);
}

TEST(Rebar, MusicThatCannotBeCutRefusesTheChange) {
    struct Case {
        const char* what;
        std::string form;
        std::string melody;
        Meter meter;
        std::string sentence;
    };
    const std::vector<Case> cases = {
        {"a bar kept as written", "\\time 4/4\n  s1*3 |", "c'1 | c'2 ~ \\tuplet 3/2 { c'4-> d' e' } | c'2 ~ \\tuplet 3/2 { c'4-> d' e' } |", Meter(3, 4),
         "Bar 2 of melody is kept as written, so the music cannot be cut again at another bar length (1 more bar "
         "like it). Edit it as text or clear it first."},
        {"a triplet the new bar line cuts", "\\time 4/4\n  s1 |", "c'2 \\tuplet 3/2 { c'4 d' e' } |", Meter(3, 4),
         "Bar 1 of melody holds a triplet that the new bar line would cut, so the music cannot be cut again at "
         "another bar length. Edit it as text or clear it first."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Song song = sketch(c.form, c.melody);
        FormSpec from = specOf(song);
        FormSpec to = from;
        to.sections[0].meter = c.meter;
        try {
            rebar(song, to, from);
            FAIL();
        } catch (const GridError& e) {
            EXPECT_EQ(e.errorDescription(), c.sentence);
        }
    }
    // A quarter-note triplet that ends on the new bar line is laid whole.
    const Song fits = sketch("\\time 4/4\n  s1 |", "c'2 \\tuplet 3/2 { c'8 d' e' } r4 |");
    FormSpec from = specOf(fits);
    FormSpec to = from;
    to.sections[0].meter = Meter(3, 4);
    EXPECT_NO_THROW(rebar(fits, to, from));
}

TEST(Rebar, SameBarLengthMovesBarsWhole) {
    const Song song = sketch("\\time 4/4\n  s1*2 |", "c'1 ~ | c'1 |");
    FormSpec from = specOf(song);
    FormSpec to = from;
    to.sections[0].meter = Meter(2, 2);
    auto [moved, report] = rebar(song, to, from);
    EXPECT_TRUE(report.isEmpty());
    EXPECT_TRUE(report.runs.empty());
    EXPECT_EQ(moved.tracks[0].bars, song.tracks[0].bars);
}

TEST(Rebar, PickupChangesKeepTheMusicAgainstTheBarLine) {
    const Song song = sketch("\\time 4/4 \\partial 4\n  s4 | s1 |", "g'8 a'8 | c''1 |");
    FormSpec from = specOf(song);
    FormSpec shorter = from;
    shorter.pickup = Duration::eighth();
    auto [shortened, report] = rebar(song, shorter, from);
    EXPECT_EQ(report.pickupShift, Fraction(-1, 8));
    EXPECT_EQ(report.pickupNotesDropped, (std::vector<RebarReport::PickupNote>{{"melody", "g'"}}));
    EXPECT_EQ(report.lines(), Strings{"melody g' dropped from the pickup"});
    expectReadsBack(shortened);

    FormSpec none = from;
    none.pickup.reset();
    auto [removed, gone] = rebar(song, none, from);
    EXPECT_EQ(gone.lines(), Strings{"melody g', melody a' dropped from the pickup"});
    EXPECT_TRUE(gone.barsDropped.empty());
    EXPECT_EQ(removed.tracks[0].bars.size(), 1u);
}

TEST(Rebar, PhraseUsesOverReflowedBarsAreDetached) {
    const Song song = fixture("band_with_phrases.vd");
    FormSpec from = specOf(song);
    FormSpec groove = from;
    groove.sections[1].meter = Meter(3, 4);
    auto [rebarred, report] = rebar(song, groove, from);
    EXPECT_EQ(report.usesDetached, (std::vector<RebarReport::PhraseUses>{{"groove", 4}, {"riff", 2}}));
    expectReadsBack(rebarred);

    // Uses whose bars move whole keep standing.
    FormSpec outro = from;
    outro.sections[2].meter = Meter(3, 4);
    auto [kept, quiet] = rebar(song, outro, from);
    EXPECT_TRUE(quiet.usesDetached.empty());
    EXPECT_EQ(kept.tracks[0].items(), song.tracks[0].items());
    expectReadsBack(kept);
}

TEST(Rebar, OwnLengthsStayOneBar) {
    SectionSpec a;
    a.id = UUID::make();
    a.barCount = 3;
    a.key = Key(0, "major");
    a.ownLengths[RunBar{0, 1}] = Fraction(1, 2);
    FormSpec from{{a}, Roadmap::none(), {}, {}};
    std::vector<Bar> bars = {Bar(1, {noteLasting("c'", 1)}), Bar(2, {noteLasting("d'", 2)}), Bar(3, {noteLasting("e'", 1)})};
    const Song song = Song::make({}, from.makeForm(), {Track("melody", TrackKind::notes, false, {}, bars)}, {}, {}, {},
                                 {});
    FormSpec to = from;
    to.sections[0].meter = Meter(3, 4);
    auto [rebarred, report] = rebar(song, to, from);
    EXPECT_EQ(rebarred.form.ownLengths, (std::map<std::int64_t, Fraction>{{3, Fraction(1, 2)}}));
    ASSERT_EQ(rebarred.tracks[0].bars.size(), 5u);
    EXPECT_EQ(rebarred.tracks[0].bars[2].events, (std::vector<Event>{noteLasting("d'", 2)}));
    EXPECT_EQ(report.sections.front().line(), "Section 1 is 3/4: 3 bars became 5");

    to.sections[0].meter = Meter(2, 4);
    try {
        rebar(song, to, from);
        FAIL();
    } catch (const GridError& e) {
        EXPECT_EQ(e.errorDescription(),
                  "Bar 2 has a length of its own that the new bar is not longer than; clear its length first.");
    }
}

TEST(Rebar, MarksOfTheFormFollowTheirMusic) {
    SectionSpec a;
    a.id = UUID::make();
    a.label = "A";
    a.barCount = 2;
    a.key = Key(0, "major");
    a.commands = {{1, "\\break"}};
    SectionSpec b = a;
    b.id = UUID::make();
    b.label = "B";
    b.key.reset();
    b.commands.clear();
    FormSpec from{{a, b}, Roadmap::dcAlFine(2), {}, {}};
    std::vector<Bar> bars;
    for (std::int64_t n = 1; n <= 4; ++n) bars.emplace_back(n, std::vector<Event>{noteLasting("c'", 1)});
    const Song song = Song::make({}, from.makeForm(), {Track("melody", TrackKind::notes, false, {}, bars)}, {}, {}, {},
                                 {});
    FormSpec to = from;
    to.sections[0].meter = Meter(3, 4);
    auto [rebarred, report] = rebar(song, to, from);
    EXPECT_EQ(report.lines(), (Strings{"Section A is 3/4: 2 bars became 3", "2 notes tied across bar lines",
                                       "a quarter note of rest added at the end", "1 mark moved to the start of a bar",
                                       "1 roadmap mark moved"}));
    std::optional<FormSpec> now = FormSpec::fromForm(rebarred.form);
    ASSERT_TRUE(now);
    EXPECT_EQ(now->roadmap, Roadmap::dcAlFine(3));
    EXPECT_EQ(now->sections[0].commands, (std::vector<SectionCommand>{{1, "\\break"}}));
}

TEST(Rebar, ClefChangesAfterTheLastNoteOpenTheNextBar) {
    SectionSpec a;
    a.id = UUID::make();
    a.barCount = 2;
    a.key = Key(0, "major");
    FormSpec spec{{a}, Roadmap::none(), {}, {}};
    Event bass = Event::clef("bass");
    Event treble = Event::clef("treble");
    std::vector<Bar> bars = {Bar(1, {noteLasting("c'", 1), bass}), Bar(2, {noteLasting("c", 1), treble})};
    const Song song = Song::make({}, spec.makeForm(), {Track("melody", TrackKind::notes, false, {}, bars)}, {}, {}, {},
                                 {});
    auto [rebarred, report] = rebar(song, spec, spec);
    EXPECT_EQ(rebarred.tracks[0].bars[0].events, std::vector<Event>{noteLasting("c'", 1)});
    EXPECT_EQ(rebarred.tracks[0].bars[1].events, (std::vector<Event>{bass, noteLasting("c", 1)}));
    EXPECT_EQ(report.lines(), Strings{"a clef change after the last note was removed"});
}

TEST(RebarReport, LinesAndPositions) {
    RebarReport report;
    EXPECT_TRUE(report.lines().empty());
    report.runs.push_back({5, 4, Fraction(1), 5, 6, Fraction(3, 4)});
    report.barMap = {{1, 1}, {2, 2}};
    report.pickupShift = Fraction(-1, 8);
    EXPECT_TRUE(report.isEmpty());
    using P = std::optional<std::pair<std::int64_t, Fraction>>;
    EXPECT_EQ(report.newPosition(6, Fraction(1, 2)), (P{{7, Fraction(0)}}));
    EXPECT_EQ(report.newPosition(8, Fraction(3, 4)), (P{{10, Fraction(0)}}));
    EXPECT_EQ(report.newPosition(8, Fraction(7, 8)), (P{{10, Fraction(1, 8)}}));
    EXPECT_EQ(report.newPosition(1, Fraction(0)), P{});
    EXPECT_EQ(report.newPosition(1, Fraction(1, 4)), (P{{1, Fraction(1, 8)}}));
    EXPECT_EQ(report.newPosition(3, Fraction(0)), P{});

    RebarReport shorter = report;
    shorter.runs[0].newCount = 5;
    EXPECT_EQ(shorter.newPosition(8, Fraction(3, 4)), P{});

    report.restAdded = Fraction(5, 8);
    report.barsDropped = {9, 10, 11, 3};
    report.usesDetached = {{"chorus", 3}, {"verse", 1}};
    report.clefsDropped = 1;
    EXPECT_EQ(report.lines(), (Strings{"a half note and an eighth note of rest added at the end",
                                       "chorus detached in 3 uses", "verse detached in 1 use",
                                       "bars 3 and 9–11 dropped", "a clef change after the last note was removed"}));
    EXPECT_EQ(lengthWords(Fraction(3, 8)), "a dotted quarter note");
    EXPECT_EQ(lengthWords(Fraction(1, 8)), "an eighth note");
    EXPECT_EQ(lengthWords(Fraction(1, 2) + Fraction(1, 16)), "a half note and a sixteenth note");
}

} // namespace
} // namespace ondrel::sketch
