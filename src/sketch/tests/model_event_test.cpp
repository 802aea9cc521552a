#include "sketch/model/bar.hpp"
#include "sketch/model/event.hpp"
#include "sketch/model/event_editorial.hpp"
#include "sketch/model/step_content.hpp"
#include "sketch/values/vd_text.hpp"
#include "song_builders.hpp"

#include <gtest/gtest.h>

namespace ondrel::sketch {
namespace {

TEST(Events, LengthsAndCounts) {
    EXPECT_EQ(Event::clef("bass").length(), Fraction::zero());
    EXPECT_EQ(Event::totalLength({}), Fraction::zero());
    Event triplet = quarter("c'").withScale(Fraction(2, 3));
    EXPECT_EQ(triplet.length(), Fraction(1, 6));
    EXPECT_EQ(Event::totalLength({quarter("c'"), Event::rest(Duration::half())}), Fraction(3, 4));
    EXPECT_EQ(Event::chord({p("c'"), p("e'"), p("g'")}, Duration::quarter()).pitchCount(), 3u);
    EXPECT_EQ(Event::rest(Duration::quarter()).pitchCount(), 0u);
    EXPECT_TRUE(quarter("cqs'").usesQuarterTones());
    EXPECT_FALSE(quarter("cs'").usesQuarterTones());
    EXPECT_TRUE(Event::chordSymbol(ChordSymbol{0, "c", std::nullopt, 3, "dqf"}, Duration::whole()).usesQuarterTones());
    EXPECT_FALSE(Event::drums({DrumHit{"sn"}}, Duration::quarter()).usesQuarterTones());
    Event shown = quarter("c'").withPitchDisplay({PitchDisplay{true, PitchDisplay::Accidental::forced}});
    EXPECT_TRUE(shown.pitchDisplayAt(0).parenthesised);
    EXPECT_TRUE(shown.pitchDisplayAt(-1).isPlain());
    EXPECT_TRUE(shown.pitchDisplayAt(1).isPlain());
    EXPECT_TRUE(quarter("c'").withPitchDisplay({PitchDisplay::plain()}).pitchDisplay.empty());
}

TEST(Events, Ties) {
    Event two = Event::chord({p("c'"), p("e'")}, Duration::quarter());
    Event all = two.withTies({true, true});
    EXPECT_TRUE(all.wholeTie);
    EXPECT_TRUE(all.pitchTies.empty());
    Event some = two.withTies({true, false});
    EXPECT_FALSE(some.wholeTie);
    EXPECT_EQ(some.pitchTies, (std::vector<bool>{true, false}));
    EXPECT_TRUE(some.isTied());
    EXPECT_TRUE(some.isTied(0));
    EXPECT_FALSE(some.isTied(5));
    EXPECT_EQ(some.tiesPerPitch(), (std::vector<bool>{true, false}));
    Event three = Event::chord({p("c'"), p("e'"), p("g'")}, Duration::quarter());
    EXPECT_TRUE(three.withTies({true, false}).wholeTie);
    EXPECT_TRUE(quarter("c'").withTies({true, false}).wholeTie);
    EXPECT_FALSE(two.withTies({false, false}).isTied());
    EXPECT_FALSE(two.withTies({}).isTied());
    Event cleared = some;
    cleared.setTied(false);
    EXPECT_FALSE(cleared.isTied());
    EXPECT_TRUE(Event::chord({}, Duration::quarter(), true).tiesPerPitch().empty());
}

TEST(Events, ChangingTheKindKeepsMatchingTiesOnly) {
    Event three = Event::chord({p("c'"), p("e'"), p("g'")}, Duration::quarter()).withTies({true, false, true});
    Event toTwo = three;
    toTwo.assignKind(EventKind::noteChord({p("c'"), p("e'")}));
    EXPECT_TRUE(toTwo.pitchTies.empty());
    Event toNote = three;
    toNote.setKind(EventKind::note(p("c'")));
    EXPECT_TRUE(toNote.pitchTies.empty());
    Event same = three;
    same.setKind(EventKind::noteChord({p("d'"), p("f'"), p("a'")}));
    EXPECT_EQ(same.pitchTies.size(), 3u);
}

TEST(Events, SetKindCarriesEditorial) {
    Event chord = Event::chord({p("c'"), p("e'"), p("g'")}, Duration::quarter())
                      .withPitchDisplay({PitchDisplay::plain(), PitchDisplay{true, PitchDisplay::Accidental::cautionary},
                                         PitchDisplay{false, PitchDisplay::Accidental::forced}});
    chord.slurLine = CurveLine::dashed;
    chord.setKind(EventKind::noteChord({p("c'"), p("ef'"), p("g''")}));
    ASSERT_EQ(chord.pitchDisplay.size(), 3u);
    EXPECT_EQ(chord.pitchDisplay[1], (PitchDisplay{true, PitchDisplay::Accidental::auto_}));
    EXPECT_EQ(chord.pitchDisplay[2].accidental, PitchDisplay::Accidental::forced); // only the octave moved
    EXPECT_EQ(chord.slurLine, CurveLine::dashed);
    Event rest = Event::rest(Duration::quarter());
    rest.size = NoteSize::small;
    rest.setKind(EventKind::spacer());
    EXPECT_EQ(rest.size, NoteSize::small);
}

TEST(Events, Tremolo) {
    EXPECT_EQ(quarter("c'", {":16", "-."}).tremolo(), 16);
    EXPECT_FALSE(quarter("c'", {"-.", ":16"}).tremolo());
    EXPECT_FALSE(Event::tremoloFromMark(":12"));
    EXPECT_FALSE(Event::tremoloFromMark(":"));
    EXPECT_FALSE(Event::tremoloFromMark(":+16"));
    EXPECT_EQ(Event::tremoloMark(32), ":32");
    EXPECT_EQ(quarter("c'", {":16", "-."}).withTremolo(32).marks, (std::vector<std::string>{":32", "-."}));
    EXPECT_TRUE(quarter("c'", {":16"}).withTremolo(std::nullopt).marks.empty());
    EXPECT_EQ(quarter("c'", {":12"}).withTremolo(8).marks, (std::vector<std::string>{":8", ":12"}));
    EXPECT_EQ(quarter("c'").withTremolo(12).marks, std::vector<std::string>{});
}

TEST(Events, JoinMarks) {
    EXPECT_EQ(Event::joinMarks({"\\f", "_\"dolce\""}), "\\f _\"dolce\"");
    EXPECT_EQ(Event::joinMarks({"-.", "_\"dolce\""}), "-._\"dolce\"");
    EXPECT_EQ(Event::joinMarks({"", "-.", "", "->"}), "-.->");
    EXPECT_EQ(Event::joinMarks({"_\"a\""}), "_\"a\"");
}

TEST(Events, HasEditorial) {
    EXPECT_FALSE(quarter("c'", {"-."}).hasEditorial());
    EXPECT_TRUE(quarter("c'", {"-\\parenthesize ->"}).hasEditorial());
    Event sized = quarter("c'");
    sized.size = NoteSize::tiny;
    EXPECT_TRUE(sized.hasEditorial());
    Event remarked = quarter("c'");
    remarked.remark = Remark{"see note", Remark::defaultOffset()};
    EXPECT_TRUE(remarked.hasEditorial());
}

TEST(Events, GraceNotes) {
    GraceNote empty{{}, Duration::sixteenth()};
    EXPECT_EQ(empty.kind(), EventKind::noteChord({}));
    GraceNote single{{p("d'")}, Duration::sixteenth()};
    EXPECT_EQ(single.kind(), EventKind::note(p("d'")));
    GraceGroup group{GraceGroup::Style::acciaccatura, {single, GraceNote{{p("e'"), p("g'")}, Duration::eighth()}}};
    EXPECT_EQ(GraceGroup::pitches(group.notes), (std::vector<Pitch>{p("d'"), p("e'"), p("g'")}));
    auto up = group.transposed(1, 4);
    ASSERT_TRUE(up);
    EXPECT_EQ(up->notes[0].pitches[0], p("e'"));
    EXPECT_EQ(up->notes[1].pitches[1], p("a'"));
    EXPECT_EQ(up->style, GraceGroup::Style::acciaccatura);
    GraceGroup edge{GraceGroup::Style::grace, {GraceNote{{Pitch(6, 4, 4)}, Duration::sixteenth()}}};
    EXPECT_FALSE(edge.transposed(0, 1));
    auto mapped = group.mappingPitches([](const EventKind& kind) -> std::optional<EventKind> {
        if (kind.pitchCount() == 1) {
            return EventKind::noteChord({p("c'"), p("c''")});
        }
        return kind;
    });
    ASSERT_TRUE(mapped);
    EXPECT_EQ(mapped->notes[0].pitches.size(), 2u);
    EXPECT_EQ(mapped->notes[1].duration, Duration::eighth());
    EXPECT_FALSE(group.mappingPitches([](const EventKind&) { return std::optional<EventKind>(EventKind::rest()); }));
    EXPECT_FALSE(group.mappingPitches([](const EventKind&) { return std::optional<EventKind>(); }));
    EXPECT_EQ(fromRawValue<GraceGroup::Style>("slashedGrace"), GraceGroup::Style::slashedGrace);
    EXPECT_FALSE(fromRawValue<GraceGroup::Style>("Grace"));
}

TEST(Editorial, PartsAndNormalForm) {
    EventEditorial plain({PitchDisplay::plain(), PitchDisplay::plain()}, CurveLine::solid, CurveLine::solid,
                         CurveLine::solid, NoteSize::normal, std::nullopt, {});
    EXPECT_TRUE(plain.pitchDisplay.empty());
    EXPECT_TRUE(plain.isEmpty());
    EXPECT_EQ(title(CurveLine::dashed), "Dashed");
    EXPECT_EQ(command(NoteSize::normal), "normalsize");
    EXPECT_EQ(command(NoteSize::teeny), "teeny");
    EXPECT_EQ(suffix(PitchDisplay::Accidental::cautionary), "?");
    EXPECT_EQ(fromRawValue<PitchDisplay::Accidental>("auto"), PitchDisplay::Accidental::auto_);
    EXPECT_FALSE(fromRawValue<NoteSize>("Small"));
    EXPECT_EQ(splitLines("a\n\nb"), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(splitLines(""), (std::vector<std::string>{""}));
}

TEST(Editorial, KeptOnRewrite) {
    EventEditorial e({PitchDisplay{true, PitchDisplay::Accidental::forced}}, CurveLine::dashed, CurveLine::dotted,
                     CurveLine::dotted, NoteSize::small, Remark{"x", "1 . 1"}, {true});
    EventEditorial kept = e.keptOnRewrite();
    EXPECT_EQ(kept.pitchDisplay, (std::vector<PitchDisplay>{PitchDisplay{true, PitchDisplay::Accidental::auto_}}));
    EXPECT_EQ(kept.slurLine, CurveLine::solid);
    EXPECT_EQ(kept.phrasingSlurLine, CurveLine::solid);
    EXPECT_EQ(kept.tieLine, CurveLine::dotted);
    EXPECT_EQ(kept.size, NoteSize::small);
    EXPECT_FALSE(kept.remark);
    EXPECT_TRUE(kept.pitchTies.empty());
}

TEST(Editorial, Carried) {
    EventEditorial e({PitchDisplay::plain(), PitchDisplay{true, PitchDisplay::Accidental::cautionary}}, CurveLine::dashed,
                     CurveLine::solid, CurveLine::solid, NoteSize::small, Remark{"r", Remark::defaultOffset()},
                     {true, false, true});
    StepContent ceg = StepContent::noteChord({p("c'"), p("e'"), p("g'")});
    auto toFlat = e.carried(ceg, StepContent::noteChord({p("c'"), p("ef'"), p("g'")}));
    EXPECT_EQ(toFlat.pitchDisplay[1], (PitchDisplay{true, PitchDisplay::Accidental::auto_}));
    EXPECT_EQ(toFlat.pitchTies, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(toFlat.slurLine, CurveLine::dashed);
    auto toFour = e.carried(ceg, StepContent::noteChord({p("c'"), p("e'"), p("g'"), p("a'")}));
    ASSERT_EQ(toFour.pitchDisplay.size(), 4u);
    EXPECT_EQ(toFour.pitchDisplay[1].accidental, PitchDisplay::Accidental::cautionary);
    EXPECT_TRUE(toFour.pitchDisplay[3].isPlain());
    EXPECT_TRUE(toFour.pitchTies.empty());
    EXPECT_TRUE(e.carried(StepContent::hold(), StepContent::hold()).isEmpty());
    EXPECT_EQ(e.carried(ceg, ceg), e);
    auto restToNoChord = e.carried(StepContent::rest(), StepContent::noChord());
    EXPECT_EQ(restToNoChord.remark, e.remark);
    EXPECT_EQ(restToNoChord.size, NoteSize::small);
    EXPECT_TRUE(restToNoChord.pitchDisplay.empty());
    auto noteToRest = e.carried(StepContent::note(p("c'")), StepContent::rest());
    EXPECT_FALSE(noteToRest.remark);
    EXPECT_EQ(noteToRest.size, NoteSize::small);
    EXPECT_EQ(noteToRest.slurLine, CurveLine::solid);
}

TEST(Editorial, ApplyingAndWriting) {
    EventEditorial dashed;
    dashed.slurLine = CurveLine::dashed;
    EXPECT_EQ(quarter("c'").applyingEditorial(dashed).slurLine, CurveLine::solid);
    EXPECT_EQ(quarter("c'", {"("}).applyingEditorial(dashed).slurLine, CurveLine::dashed);
    EXPECT_EQ(quarter("c'", {"^\\tweak color #red ("}).applyingEditorial(dashed).slurLine, CurveLine::dashed);
    EXPECT_EQ(quarter("c'", {"^("}).applyingEditorial(dashed).slurLine, CurveLine::dashed);
    EventEditorial two;
    two.pitchDisplay = {PitchDisplay{true, PitchDisplay::Accidental::auto_}, PitchDisplay::plain()};
    EXPECT_TRUE(quarter("c'").applyingEditorial(two).pitchDisplay.empty());
    EventEditorial remarked;
    remarked.remark = Remark{"x", Remark::defaultOffset()};
    remarked.size = NoteSize::tiny;
    Event spacer = Event::spacer(Duration::quarter()).applyingEditorial(remarked);
    EXPECT_FALSE(spacer.remark);
    EXPECT_EQ(spacer.size, NoteSize::normal);
    Event rest = Event::rest(Duration::quarter()).applyingEditorial(remarked);
    EXPECT_TRUE(rest.remark);

    Event chord = Event::chord({p("c'"), p("e'")}, Duration::quarter()).withTies({true, false});
    EventEditorial noTies;
    noTies.tieLine = CurveLine::dotted;
    chord.setEditorial(noTies);
    EXPECT_EQ(chord.pitchTies, (std::vector<bool>{true, false}));
    EXPECT_EQ(chord.editorial().pitchTies, (std::vector<bool>{true, false}));
    EXPECT_EQ(chord.applyingEditorial(noTies).tieLine, CurveLine::dotted);
}

TEST(Services, WriterWordsAndSteps) {
    EXPECT_EQ(escapeVdString("say \"hi\" \\o/"), "say \\\"hi\\\" \\\\o/");
    EXPECT_EQ(escapeVdString(""), "");
    EXPECT_EQ(layoutBreakCommands().size(), 7u);
    EXPECT_EQ(layoutBreakCommands().count("\\pageTurn"), 1u);
    EXPECT_EQ(layoutBreakCommands().count("\\break "), 0u);
    EXPECT_EQ(rawValue(VoiceDirection::voiceThree), "voiceThree");
    EXPECT_EQ(fromRawValue<VoiceDirection>("oneVoice"), VoiceDirection::oneVoice);
    EXPECT_NE(StepContent::drums({DrumHit{"sn"}, DrumHit{"bd"}}), StepContent::drums({DrumHit{"bd"}, DrumHit{"sn"}}));
    EXPECT_EQ(StepContent::rest(), StepContent::rest());
    EXPECT_NE(StepContent::rest(), StepContent::noChord());
}

TEST(Bars, LengthsAndTuplets) {
    EXPECT_EQ(Bar(1, {Event::clef("bass")}).length(), Fraction::zero());
    Bar withVoice(1, {quarter("c'"), Event::rest(Duration::half())}, {}, std::nullopt,
                  {BarVoice(Fraction(1, 2), {Event::note(p("e'"), Duration::half())})});
    EXPECT_EQ(withVoice.filledLength(), Fraction(1));
    Bar triplet = Bar::wholeBarTuplet(1, {Event::note(p("c'"), Duration::eighth()), Event::note(p("d'"), Duration::eighth()),
                                          Event::note(p("e'"), Duration::eighth())},
                                      TupletRatio::triplet());
    EXPECT_EQ(triplet.events[0].scale, Fraction(2, 3));
    ASSERT_EQ(triplet.runs.size(), 1u);
    EXPECT_EQ(triplet.runs[0].length, Fraction(1, 4));
    EXPECT_EQ(triplet.wholeBarTupletRatio(), TupletRatio::triplet());
    Bar late = triplet;
    late.runs[0].onset = Fraction(1, 8);
    EXPECT_FALSE(late.wholeBarTupletRatio());
    Bar shortRun = triplet;
    shortRun.runs[0].length = Fraction(1, 8);
    EXPECT_FALSE(shortRun.wholeBarTupletRatio());
    EXPECT_TRUE(triplet.tupletRun(Fraction(1, 8)));
    EXPECT_FALSE(triplet.tupletRun(Fraction(1, 4)));
    Bar joined(1, {}, {TupletRun{TupletRatio::triplet(), Fraction(0), Fraction(1, 4), true}});
    EXPECT_FALSE(joined.runs[0].joinedWithNext);
}

TEST(Bars, GraceAndTiedMarks) {
    Event graced = Event::note(p("d'"), Duration::eighth()).withGrace(
        GraceGroup{GraceGroup::Style::grace, {GraceNote{{p("c'")}, Duration::sixteenth()}}});
    Bar inRun(1, {quarter("c'"), graced}, {TupletRun{TupletRatio::triplet(), Fraction(1, 4), Fraction(1, 4), false}});
    EXPECT_TRUE(inRun.hasGraceInTuplet());
    Bar outside(1, {graced, quarter("c'")}, {TupletRun{TupletRatio::triplet(), Fraction(1, 4), Fraction(1, 4), false}});
    EXPECT_FALSE(outside.hasGraceInTuplet());
    Bar tied(1, {Event::note(p("c'"), Duration::quarter(), true), Event::clef("bass"), quarter("c'", {"-."})});
    EXPECT_TRUE(tied.hasMarkOnTiedContinuation());
    Bar plain(1, {quarter("c'", {"-."}), quarter("c'", {"-."})});
    EXPECT_FALSE(plain.hasMarkOnTiedContinuation());
}

TEST(Bars, Verbatim) {
    EXPECT_EQ(VerbatimReason::command("ottava").explanation(), "it holds \\ottava");
    EXPECT_EQ(VerbatimReason::cadenza().explanation(), "it is a cadenza bar");
    Verbatim v{"c4 <e g>4", VerbatimReason::markInChord(), {{0, 1}, {4, 5}, {6, 7}}, {}, {{8, 10}}, {}};
    Verbatim moved = v.rewritingSpans([](const std::string& span, bool) -> std::optional<std::string> {
        if (span == "c") {
            return std::string("cs");
        }
        return std::nullopt;
    });
    EXPECT_EQ(moved.text, "cs4 <e g>4");
    EXPECT_EQ(moved.pitchRanges, (std::vector<HalfOpenRange>{{0, 2}, {5, 6}, {7, 8}}));
    EXPECT_EQ(moved.voiceRanges, (std::vector<HalfOpenRange>{{9, 11}}));
    Verbatim overlapping{"abc", VerbatimReason::voices(), {{0, 2}, {1, 3}}, {}, {}, {}};
    std::vector<std::string> seen;
    Verbatim kept = overlapping.rewritingSpans([&](const std::string& span, bool) -> std::optional<std::string> {
        seen.push_back(span);
        return std::nullopt;
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"ab"}));
    EXPECT_EQ(kept.pitchRanges.size(), 1u);
    Verbatim past{"ab", VerbatimReason::voices(), {{1, 9}}, {{0, 1}}, {}, {}};
    auto chords = past.rewritingSpans([](const std::string&, bool chordName) -> std::optional<std::string> {
        return chordName ? std::optional<std::string>("xyz") : std::nullopt;
    });
    EXPECT_EQ(chords.text, "xyzb");
    EXPECT_TRUE(chords.pitchRanges.empty());
    EXPECT_EQ(chords.chordNameRanges, (std::vector<HalfOpenRange>{{0, 3}}));
    EXPECT_EQ(Bar(1, {}, {}, v).instrumentChanges().size(), 0u);
    EXPECT_EQ(InstrumentChange::property(), "Staff.midiInstrument");
}

} // namespace
} // namespace ondrel::sketch
