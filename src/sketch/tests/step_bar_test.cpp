#include "sketch/steps/step_grid.hpp"
#include "song_builders.hpp"

#include <gtest/gtest.h>

namespace ondrel::sketch {
namespace {

const Pitch c4("c'");
const Pitch d4("d'");
const Pitch e4("e'");

StepGridOption plain(std::int64_t count, const Meter& meter = Meter(4, 4)) {
    Fraction length(meter.numerator, meter.denominator);
    return StepGrid::grid(length * Fraction(1, count), meter, std::nullopt, std::nullopt).value();
}

// The quarter grid of 4/4 with a triplet over its second quarter.
StepGridOption tripletOnBeatTwo() {
    return StepGrid::splicing(plain(4), {{TupletRatio{3, 2}, Fraction(1, 4), Fraction(1, 4), false}}, {3}).value();
}

StepContent noteStep(const Pitch& p) { return StepContent::note(p); }

std::string durationsWithTies(const std::vector<Event>& events) {
    std::string out;
    for (const Event& e : events) {
        out += (out.empty() ? "" : " ") + (e.duration ? e.duration->text() : std::string("-"));
        if (e.wholeTie) out += "~";
    }
    return out;
}

template <typename F>
std::string stepBarRefusal(F&& f) {
    try {
        f();
    } catch (const StepBarError& error) {
        return error.errorDescription();
    }
    return "";
}

TEST(StepBar, TheValidatingInitialiserReportsTheFirstBrokenRule) {
    EXPECT_EQ(stepBarRefusal([] { StepBar::make(plain(3, Meter(3, 4)), {rest, hold}); }),
              "The grid has 3 steps but 2 were given.");
    EXPECT_EQ(StepBarError::stepCount(3, 2), StepBarError(StepBarError::StepCount{3, 2}));
    EXPECT_EQ(stepBarRefusal([] {
                  StepBar::make(plain(4), {rest, hold, hold, hold}, {}, std::vector<std::vector<std::string>>(3));
              }),
              "The grid has 4 steps but 3 were given.");
    EXPECT_EQ(stepBarRefusal([] { StepBar::make(plain(4), {rest, hold, hold, hold}, {Event::rest(Duration::quarter())}); }),
              "Only zero-length events such as \\clef can lead a bar.");

    // A chord symbol held into the first step of a triplet run is refused;
    // a note or a rest may be held there.
    StepContent chord = StepContent::chordSymbol(ChordSymbol{0, "c", std::nullopt, std::nullopt, std::nullopt});
    std::vector<StepContent> steps{rest, rest, rest, rest, rest, rest};
    steps[0] = chord;
    steps[1] = hold;
    try {
        StepBar::make(tripletOnBeatTwo(), steps);
        FAIL();
    } catch (const StepBarError& error) {
        EXPECT_EQ(error, StepBarError::crossesRunEdge(1));
        EXPECT_EQ(error.errorDescription(), "A note cannot be held across the edge of a triplet.");
    }
    steps[0] = noteStep(c4);
    EXPECT_NO_THROW(StepBar::make(tripletOnBeatTwo(), steps));
    steps[0] = rest;
    EXPECT_NO_THROW(StepBar::make(tripletOnBeatTwo(), steps));

    StepBar empty = StepBar::empty(plain(1), TrackKind::chords);
    EXPECT_EQ(empty.steps, std::vector<StepContent>{rest});
}

TEST(StepBar, SettingAStepKeepsOrDropsWhatTheContentCanCarry) {
    GraceGroup grace{GraceGroup::Style::grace, {GraceNote{{d4}, Duration::sixteenth()}}};
    StepBar bar = StepBar::make(plain(4), {noteStep(c4), rest, StepContent::noChord(), hold}, {},
                                std::vector<std::vector<std::string>>{{"->"}, {"\\p"}, {"\\f"}, {}},
                                std::vector<std::optional<GraceGroup>>{grace, std::nullopt, std::nullopt, std::nullopt},
                                std::nullopt,
                                std::vector<std::vector<std::string>>{{"\\tweak color #red", "\\override X"}, {}, {}, {}});
    StepBar chordOver = *bar.setting(0, StepContent::noteChord({c4, e4}));
    EXPECT_EQ(chordOver.graces[0], grace);
    EXPECT_EQ(chordOver.marks[0], std::vector<std::string>{"->"});
    EXPECT_EQ(chordOver.commands[0].size(), 2U);

    StepBar restOver = *bar.setting(0, rest);
    EXPECT_TRUE(restOver.marks[0].empty());
    EXPECT_FALSE(restOver.graces[0]);
    EXPECT_EQ(restOver.commands[0], std::vector<std::string>{"\\override X"});

    EXPECT_FALSE(bar.setting(0, StepContent::drums({DrumHit{"bd"}}))->graces[0]);
    EXPECT_EQ(bar.setting(1, noteStep(e4))->marks[1], std::vector<std::string>{"\\p"});
    EXPECT_EQ(bar.setting(1, rest)->marks[1], std::vector<std::string>{"\\p"});
    EXPECT_TRUE(bar.setting(2, StepContent::noChord())->marks[2].empty());
    EXPECT_FALSE(bar.setting(4, rest));
    EXPECT_FALSE(bar.setting(-1, rest));

    EventEditorial twoEntries;
    twoEntries.pitchDisplay = {PitchDisplay{true, PitchDisplay::Accidental::forced},
                               PitchDisplay{false, PitchDisplay::Accidental::forced}};
    EXPECT_TRUE(bar.settingEditorial(twoEntries, 0)->editorial[0].pitchDisplay.empty());

    StepBar tremolo = StepBar::make(plain(4), {noteStep(c4), rest, noteStep(d4), hold}, {},
                                    std::vector<std::vector<std::string>>{{":16"}, {":16"}, {":12"}, {}});
    EXPECT_EQ(tremolo.tremolo(0), 16);
    EXPECT_FALSE(tremolo.tremolo(1));
    EXPECT_FALSE(tremolo.tremolo(2));
}

TEST(StepBar, AnnotationsFollowTheirNoteToAnotherStep) {
    GraceGroup grace{GraceGroup::Style::grace, {GraceNote{{d4}, Duration::sixteenth()}}};
    EventEditorial sized;
    sized.size = NoteSize::small;
    StepBar bar = StepBar::make(plain(4), {noteStep(c4), hold, hold, hold}, {},
                                std::vector<std::vector<std::string>>{{"->"}, {}, {}, {}},
                                std::vector<std::optional<GraceGroup>>{grace, std::nullopt, std::nullopt, std::nullopt},
                                std::vector<EventEditorial>{sized, {}, {}, {}},
                                std::vector<std::vector<std::string>>{{"\\tweak color #red", "\\override X"}, {}, {}, {}});
    std::vector<StepContent> moved{rest, noteStep(c4), hold, hold};
    EXPECT_EQ(bar.marksCarriedTo(moved)[1], std::vector<std::string>{"->"});
    EXPECT_EQ(bar.gracesCarriedTo(moved)[1], grace);
    EXPECT_EQ(bar.editorialCarriedTo(moved)[1], sized);
    auto commands = bar.commandsCarriedTo(moved);
    EXPECT_EQ(commands[0], std::vector<std::string>{"\\override X"});
    EXPECT_EQ(commands[1], std::vector<std::string>{"\\tweak color #red"});
    for (const auto& marks : bar.marksCarriedTo({rest, hold})) EXPECT_TRUE(marks.empty());
}

TEST(StepBar, WritingStepsBackJoinsHoldsAndTiesPieces) {
    StepBar dotted = StepBar::make(plain(4), {noteStep(c4), hold, hold, rest});
    EXPECT_EQ(durationsWithTies(dotted.events(TrackKind::notes, std::nullopt, false)), "2. 4");

    EventEditorial decorated;
    decorated.size = NoteSize::small;
    decorated.remark = Remark{"see", Remark::defaultOffset()};
    decorated.tieLine = CurveLine::dashed;
    StepBar fiveEighths = StepBar::make(plain(8), {noteStep(c4), hold, hold, hold, hold, rest, hold, hold}, {},
                                        std::vector<std::vector<std::string>>{{"->"}, {}, {}, {}, {}, {}, {}, {}},
                                        std::nullopt,
                                        std::vector<EventEditorial>{decorated, {}, {}, {}, {}, {}, {}, {}});
    std::vector<Event> events = fiveEighths.events(TrackKind::notes, std::nullopt, false);
    EXPECT_EQ(durationsWithTies(events), "2~ 8 4.");
    EXPECT_EQ(events[0].marks, std::vector<std::string>{"->"});
    EXPECT_TRUE(events[1].marks.empty());
    EXPECT_TRUE(events[0].remark);
    EXPECT_FALSE(events[1].remark);
    EXPECT_EQ(events[1].size, NoteSize::small);
    EXPECT_EQ(events[0].tieLine, CurveLine::dashed);
    EXPECT_EQ(events[1].tieLine, CurveLine::solid);

    // Held across the start of a triplet run: tied into scaled pieces.
    StepBar across = StepBar::make(tripletOnBeatTwo(), {noteStep(c4), hold, rest, rest, rest, hold});
    std::vector<Event> cut = across.events(TrackKind::notes, std::nullopt, false);
    EXPECT_EQ(durationsWithTies(cut), "4~ 8 8 8 2");
    EXPECT_EQ(cut[1].scale, Fraction(2, 3));
    EXPECT_EQ(cut[4].scale, Fraction(1));
    StepBar restAcross = StepBar::make(tripletOnBeatTwo(), {rest, hold, hold, hold, hold, hold});
    EXPECT_EQ(durationsWithTies(restAcross.events(TrackKind::notes, std::nullopt, false)), "4 4. 2");

    StepBar wholeRest = StepBar::empty(plain(3, Meter(3, 4)), TrackKind::notes);
    EXPECT_EQ(durationsWithTies(wholeRest.events(TrackKind::notes, std::nullopt, false)), "4*3");

    ChordSymbol cMajor{0, "c", std::nullopt, std::nullopt, std::nullopt};
    auto symbolFor = [&](std::vector<StepContent> steps, const StepGridOption& grid) {
        return durationsWithTies(StepBar::make(grid, std::move(steps)).events(TrackKind::chords, std::nullopt, false));
    };
    EXPECT_EQ(symbolFor({StepContent::chordSymbol(cMajor), hold, hold, hold, hold, rest, hold, hold}, plain(8)),
              "8*5 4.");
    EXPECT_EQ(symbolFor({StepContent::chordSymbol(cMajor), hold, hold, rest, hold, hold, hold, hold}, plain(8)),
              "4. 2 8");
    EXPECT_EQ(symbolFor({StepContent::chordSymbol(cMajor)}, plain(1, Meter(5, 4))), "4*5");

    std::vector<Event> chordRests =
        StepBar::make(plain(2), {rest, StepContent::noChord()}).events(TrackKind::chords, std::nullopt, false);
    EXPECT_TRUE(std::holds_alternative<EventKind::Spacer>(chordRests[0].kind().value));
    EXPECT_TRUE(std::holds_alternative<EventKind::Rest>(chordRests[1].kind().value));

    std::vector<Event> continued =
        StepBar::make(plain(4), {hold, noteStep(d4), hold, hold}).events(TrackKind::notes, noteStep(c4), true);
    EXPECT_EQ(continued[0].kind(), EventKind::note(c4));
    EXPECT_EQ(durationsWithTies(continued), "4 2.~");

    EXPECT_FALSE(StepBar::endsTied(Bar(1, {Event::note(c4, Duration::half(), true), Event::rest(Duration::half())})));
    EXPECT_TRUE(StepBar::endsTied(Bar(1, {Event::note(c4, Duration::whole(), true)})));
}

std::optional<StepBar> stepBarOf(std::vector<Event> events, const Meter& meter = Meter(4, 4),
                            TrackKind kind = TrackKind::notes, bool tied = false,
                            std::optional<StepGridOption> preferring = std::nullopt) {
    return StepBar::from(Bar(1, std::move(events)), meter, std::nullopt, kind, tied, preferring);
}

TEST(StepBar, ReadingABarIntoSteps) {
    auto tiedHalf = stepBarOf({Event::note(c4, Duration::half(), true), Event::note(c4, Duration::quarter()),
                          Event::rest(Duration::quarter())});
    ASSERT_TRUE(tiedHalf);
    EXPECT_EQ(tiedHalf->grid.label, "4");
    EXPECT_EQ(tiedHalf->steps, (std::vector<StepContent>{noteStep(c4), hold, hold, rest}));

    EXPECT_FALSE(stepBarOf({Event::note(c4, Duration::quarter(), true), Event::note(d4, Duration::quarter()),
                       Event::rest(Duration::half())}));
    EXPECT_FALSE(stepBarOf({Event::note(c4, Duration::quarter(), true), Event::note(c4, Duration::quarter(), false, {"->"}),
                       Event::rest(Duration::half())}));

    auto sevenEighths = stepBarOf({Event::rest(Duration::half()), Event::rest(Duration::eighth()),
                              Event::rest(Duration::quarter())},
                             Meter(7, 8));
    ASSERT_TRUE(sevenEighths);
    std::vector<StepContent> wanted(7, hold);
    wanted[0] = rest;
    wanted[5] = rest;
    EXPECT_EQ(sevenEighths->grid.label, "7");
    EXPECT_EQ(sevenEighths->steps, wanted);

    auto twoRests = stepBarOf({Event::rest(Duration::quarter()), Event::rest(Duration::quarter()), Event::rest(Duration::half())});
    ASSERT_TRUE(twoRests);
    EXPECT_EQ(twoRests->steps, (std::vector<StepContent>{rest, rest, rest, hold}));

    auto chords = stepBarOf({Event::spacer(Duration::half()), Event::rest(Duration::half())}, Meter(4, 4), TrackKind::chords);
    ASSERT_TRUE(chords);
    EXPECT_EQ(chords->steps, (std::vector<StepContent>{rest, hold, StepContent::noChord(), hold}));
    EXPECT_FALSE(stepBarOf({Event::spacer(Duration::half()), Event::rest(Duration::half())}));

    EXPECT_FALSE(stepBarOf({Event::rest(Duration::whole())}, Meter(4, 4), TrackKind::notes, true));
    auto tiedIn = stepBarOf({Event::note(c4, Duration::half()), Event::note(d4, Duration::half())}, Meter(4, 4),
                       TrackKind::notes, true);
    ASSERT_TRUE(tiedIn);
    EXPECT_EQ(tiedIn->steps.front(), hold);

    auto clefFirst = stepBarOf({Event::clef("bass"), Event::note(c4, Duration::whole())});
    ASSERT_TRUE(clefFirst);
    EXPECT_EQ(clefFirst->leading, std::vector<Event>{Event::clef("bass")});
    EXPECT_FALSE(stepBarOf({Event::note(c4, Duration::half()), Event::clef("bass"), Event::note(c4, Duration::half())}));
    EXPECT_FALSE(stepBarOf({Event::clef("bass")}));
    EXPECT_FALSE(stepBarOf({Event::note(c4, Duration::half())}));

    // A triplet over the second beat reads on the mixed quarter grid.
    Event triplet = Event::note(d4, Duration::eighth()).withScale(Fraction(2, 3));
    Bar mixed(1, {Event::note(c4, Duration::quarter()), triplet, triplet, triplet, Event::rest(Duration::half())},
              {TupletRun{TupletRatio{3, 2}, Fraction(1, 4), Fraction(1, 4), false}});
    auto mixedView = StepBar::from(mixed, Meter(4, 4), std::nullopt, TrackKind::notes, false, std::nullopt);
    ASSERT_TRUE(mixedView);
    EXPECT_EQ(mixedView->grid, tripletOnBeatTwo());
    // Written back, the same bar comes out.
    EXPECT_EQ(mixedView->bar(1, TrackKind::notes, std::nullopt, false), mixed);
}

TEST(StepBar, TheDrawingViewOfAKeptBar) {
    Bar tied(1, {Event::note(c4, Duration::half(), true), Event::note(c4, Duration::quarter()),
                 Event::rest(Duration::quarter())});
    tied.verbatim = Verbatim{"c'2~ c'4 r4", VerbatimReason::tremolo(), {}, {}, {}, {}};
    std::optional<StepBar> drawn = StepBar::keptDrawing(tied, Fraction(1), TrackKind::notes);
    ASSERT_TRUE(drawn);
    EXPECT_EQ(drawn->grid.label, "kept");
    EXPECT_EQ(drawn->grid.steps, (std::vector<Fraction>{Fraction(1, 2), Fraction(1, 4), Fraction(1, 4)}));
    EXPECT_EQ(drawn->steps, (std::vector<StepContent>{noteStep(c4), hold, rest}));
    EXPECT_FALSE(StepBar::keptDrawing(tied, Fraction(5, 4), TrackKind::notes));
    tied.verbatim->reason = VerbatimReason::voices();
    EXPECT_FALSE(StepBar::keptDrawing(tied, Fraction(1), TrackKind::notes));
}

TEST(StepBar, ReLayingOnAnotherGrid) {
    // Sixteenths: a note on 0, a note on the odd sixteenth 3 followed by one
    // on 4, a note on 5 held into 6, a rest on 7 held to the end.
    std::vector<StepContent> steps(16, hold);
    steps[0] = noteStep(c4);
    steps[3] = noteStep(d4);
    steps[4] = noteStep(e4);
    steps[5] = noteStep(c4);
    steps[7] = rest;
    StepBar sixteenths = StepBar::make(plain(16), steps, {}, std::nullopt, std::nullopt, std::nullopt,
                                       [] {
                                           std::vector<std::vector<std::string>> c(16);
                                           c[3] = {"\\tweak color #red", "\\override X"};
                                           return c;
                                       }());
    StepBar eighths = sixteenths.resampled(plain(8));
    std::vector<StepContent> wanted(8, hold);
    wanted[0] = noteStep(c4);
    wanted[2] = noteStep(e4);
    wanted[3] = noteStep(c4);
    wanted[4] = rest;
    EXPECT_EQ(eighths.steps, wanted);
    EXPECT_EQ(eighths.commands[2], std::vector<std::string>{"\\override X"});
    std::vector<StepBar::DroppedStart> dropped = sixteenths.startsDropped(plain(8));
    ASSERT_EQ(dropped.size(), 2U);
    EXPECT_EQ(dropped[0], (StepBar::DroppedStart{3, Fraction(3, 16), noteStep(d4)}));
    EXPECT_EQ(dropped[1].step, 5);

    EXPECT_EQ(sixteenths.resampled(plain(16)), sixteenths);

    StepBar tied = StepBar::make(plain(8), {hold, hold, hold, noteStep(c4), hold, hold, hold, hold});
    EXPECT_EQ(tied.resampled(plain(4)).steps, (std::vector<StepContent>{hold, hold, noteStep(c4), hold}));

    EXPECT_EQ(stepBarRefusal([&] { StepBar::empty(plain(3, Meter(3, 4)), TrackKind::notes).resampled(plain(4)); }),
              "The two grids do not fill the same bar length.");
    StepBar withRun = StepBar::empty(tripletOnBeatTwo(), TrackKind::notes);
    StepGridOption runOnThree =
        StepGrid::splicing(plain(4), {{TupletRatio{3, 2}, Fraction(1, 2), Fraction(1, 4), false}}, {3}).value();
    EXPECT_EQ(stepBarRefusal([&] { withRun.resampled(runOnThree); }), "The two grids hold their triplets in different places.");
    EXPECT_EQ(stepBarRefusal([&] { withRun.resampled(plain(4)); }), "The two grids hold their triplets in different places.");
    StepGridOption wholeTriplet = StepGrid::options(Meter(4, 4))[3];
    EXPECT_NO_THROW(StepBar::empty(plain(4), TrackKind::notes).resampled(wholeTriplet));
}

} // namespace
} // namespace ondrel::sketch
