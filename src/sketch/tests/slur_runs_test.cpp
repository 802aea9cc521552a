#include "sketch/model/slur_runs.hpp"

#include "sketch/model/track.hpp"

#include <gtest/gtest.h>

namespace ondrel::sketch {

namespace {

Event slurredNote(std::vector<std::string> marks = {}, CurveLine slur = CurveLine::solid,
           CurveLine phrasing = CurveLine::solid) {
    Event event = Event::note(Pitch(std::int64_t{96}), Duration::quarter(), false, std::move(marks));
    event.slurLine = slur;
    event.phrasingSlurLine = phrasing;
    return event;
}

Track melodyOfBars(std::vector<Bar> bars) { return Track("melody", Track::Kind::notes, false, {}, std::move(bars)); }

using State = SlurRuns::State;

} // namespace

TEST(SlurRuns, RecordsTheStateEnteringEachBar) {
    const SlurRuns runs(melodyOfBars({Bar(1, {slurredNote(), slurredNote({"("})}), Bar(2, {slurredNote({")"})}), Bar(3, {slurredNote()})}));
    EXPECT_EQ(runs.state(1), State{});
    EXPECT_EQ(runs.state(2), (State{true, false, false, false}));
    EXPECT_EQ(runs.state(3), State{});
    EXPECT_EQ(runs.state(9), State{});
    EXPECT_TRUE(SlurRuns(melodyOfBars({})).entering.empty());
}

TEST(SlurRuns, LineStylesAndPhrasingSlursRunApart) {
    const SlurRuns dashed(melodyOfBars({Bar(1, {slurredNote({"("}, CurveLine::dashed)}), Bar(2, {slurredNote({")"})})}));
    EXPECT_EQ(dashed.state(2), (State{true, false, true, false}));
    const SlurRuns dotted(melodyOfBars({Bar(1, {slurredNote({"^("}, CurveLine::dotted)}), Bar(2, {slurredNote()})}));
    EXPECT_EQ(dotted.state(2), (State{true, false, true, false}));
    const SlurRuns both(melodyOfBars({Bar(1, {slurredNote({"\\(", "_("}, CurveLine::solid, CurveLine::dashed)}),
                                 Bar(2, {slurredNote({")"})}), Bar(3, {slurredNote({"\\)"})}), Bar(4, {slurredNote()})}));
    EXPECT_EQ(both.state(2), (State{true, true, false, true}));
    EXPECT_EQ(both.state(3), (State{false, true, false, true}));
    EXPECT_EQ(both.state(4), State{});
    // A second start leaves the slur open and takes the later line style; one end closes it.
    const SlurRuns twice(melodyOfBars({Bar(1, {slurredNote({"("}, CurveLine::dashed), slurredNote({"("})}), Bar(2, {slurredNote({")"})}),
                                  Bar(3, {slurredNote()})}));
    EXPECT_EQ(twice.state(2), (State{true, false, false, false}));
    EXPECT_EQ(twice.state(3), State{});
}

TEST(SlurRuns, OnlyTheBarsOwnEventsCount) {
    Bar withVoice(1, {slurredNote()});
    withVoice.voices.push_back(BarVoice(Fraction(0), {slurredNote({"("})}));
    EXPECT_EQ(SlurRuns(melodyOfBars({withVoice, Bar(2, {slurredNote()})})).state(2), State{});
    // Two bars with one number: the later one's entering state stands.
    const SlurRuns repeated(melodyOfBars({Bar(1, {slurredNote({"("})}), Bar(1, {slurredNote()})}));
    EXPECT_EQ(repeated.state(1), (State{true, false, false, false}));
}

} // namespace ondrel::sketch
