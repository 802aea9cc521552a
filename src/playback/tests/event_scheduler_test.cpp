#include "playback/event_scheduler.hpp"
#include "playback/fluid_synthesizer.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace ondrel::playback {
namespace {

using Kind = ScheduledEvent::Kind;

sketch::PerformedNote scheduledNote(double start, double duration, double cents = 6000, bool drums = false) {
    const auto kind = drums ? sketch::TrackKind::drums : sketch::TrackKind::notes;
    return sketch::PerformedNote("t", "T", kind, sketch::Instrument(std::nullopt, kind), start, duration, cents, 90);
}

EventScheduler::TrackInput trackOf(std::vector<sketch::PerformedNote> notes, std::int64_t track = 0) {
    EventScheduler::TrackInput input;
    input.track = track;
    input.plan = ChannelPlanner::plan(notes, 0, std::nullopt, 4);
    input.notes = std::move(notes);
    return input;
}

struct Brief {
    std::int64_t sample;
    Kind kind;
    std::int64_t channel;
    std::int64_t key;
    bool operator==(const Brief&) const = default;
};

void PrintTo(const Brief& b, std::ostream* os) {
    *os << "{" << b.sample << ", " << static_cast<int>(b.kind) << ", " << b.channel << ", " << b.key << "}";
}

std::vector<Brief> briefly(const EventScheduler& scheduler) {
    std::vector<Brief> out;
    for (const ScheduledEvent& e : scheduler.events) out.push_back({e.sample, e.kind, e.channel, e.key});
    return out;
}

TEST(EventScheduler, NotesBecomeFrameExactEvents) {
    const struct {
        std::vector<sketch::PerformedNote> notes;
        std::vector<Brief> expected;
    } cases[] = {
        {{scheduledNote(0.5, 0)}, {{50, Kind::on, 0, 60}, {51, Kind::off, 0, 60}}},
        {{scheduledNote(-1, 1.5)}, {{0, Kind::on, 0, 60}, {50, Kind::off, 0, 60}}},
        // A re-struck key: only the note that ends last releases it.
        {{scheduledNote(0, 1), scheduledNote(0.5, 1)}, {{0, Kind::on, 0, 60}, {50, Kind::on, 0, 60}, {150, Kind::off, 0, 60}}},
        {{scheduledNote(0, 1), scheduledNote(0.5, 0.25)}, {{0, Kind::on, 0, 60}, {50, Kind::on, 0, 60}, {100, Kind::off, 0, 60}}},
        // At one frame the note-off comes first.
        {{scheduledNote(0, 1), scheduledNote(1, 1)},
         {{0, Kind::on, 0, 60}, {100, Kind::off, 0, 60}, {100, Kind::on, 0, 60}, {200, Kind::off, 0, 60}}},
        // Halves round away from zero: 0.005 s at 100 Hz is frame 1 (0.5 rounded up).
        {{scheduledNote(0.005, 0.01)}, {{1, Kind::on, 0, 60}, {2, Kind::off, 0, 60}}},
    };
    for (const auto& c : cases) {
        const EventScheduler scheduler({trackOf(c.notes)}, 32, 64, 100);
        EXPECT_EQ(briefly(scheduler), c.expected);
    }
    EXPECT_EQ(EventScheduler({}, 32, 64, 100).endSample(), 0);
    EXPECT_EQ(EventScheduler({trackOf({scheduledNote(0, 1)})}, 32, 64, 100).endSample(), 101);
    // Quarter tones take the track's second channel: 32 above the first.
    EXPECT_EQ(EventScheduler({trackOf({scheduledNote(0, 1, 6050), scheduledNote(0, 1)}, 3)}, 32, 64, 100).events[0].channel, 3);
    EXPECT_EQ(EventScheduler({trackOf({scheduledNote(0, 1), scheduledNote(0, 1, 6050)}, 3)}, 32, 64, 100).events[1].channel, 35);
}

TEST(EventScheduler, ProgramChangesOnlyWhenNeeded) {
    const EventScheduler::Program a{1, 0, 5};
    const EventScheduler::Program b{2, 0, 7};
    auto input = trackOf({scheduledNote(0, 0.1), scheduledNote(0.2, 0.1), scheduledNote(0.4, 0.1), scheduledNote(0.6, 0.1)});
    input.programs = {a, a};
    input.base = a;
    std::vector<Kind> kinds;
    for (const ScheduledEvent& e : EventScheduler({input}, 32, 64, 100).events) kinds.push_back(e.kind);
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), Kind::program), 0);

    input.programs = {a, b, a};
    const EventScheduler changing({input}, 32, 64, 100);
    std::vector<std::pair<std::int64_t, std::int64_t>> programs;
    for (const ScheduledEvent& e : changing.events)
        if (e.kind == Kind::program) programs.emplace_back(e.sample, e.velocity);
    EXPECT_EQ(programs, (std::vector<std::pair<std::int64_t, std::int64_t>>{{20, 7}, {40, 5}}));
    // A note without a selection makes the channel's program unknown: the next one is sent.
    // (The second note by index plays last; the third has no selection.)
    auto gap = trackOf({scheduledNote(0, 0.1), scheduledNote(0.4, 0.1), scheduledNote(0.2, 0.1)});
    gap.programs = {a, a};
    gap.base = a;
    std::vector<std::int64_t> sent;
    for (const ScheduledEvent& e : EventScheduler({gap}, 32, 64, 100).events)
        if (e.kind == Kind::program) sent.push_back(e.sample);
    EXPECT_EQ(sent, std::vector<std::int64_t>{40});
}

TEST(EventScheduler, PedalsOnEveryPlannedChannelAfterNotes) {
    auto input = trackOf({scheduledNote(0, 1), scheduledNote(0, 1, 6050)}, 2);
    input.pedals = {{"t", 0, true}, {"t", 0.5, false}};
    const EventScheduler scheduler({input}, 32, 64, 100);
    EXPECT_EQ(briefly(scheduler), (std::vector<Brief>{{0, Kind::on, 2, 60},
                                                      {0, Kind::on, 34, 60},
                                                      {0, Kind::pedal, 2, 64},
                                                      {0, Kind::pedal, 34, 64},
                                                      {50, Kind::pedal, 2, 64},
                                                      {50, Kind::pedal, 34, 64},
                                                      {100, Kind::off, 2, 60},
                                                      {100, Kind::off, 34, 60}}));
    EXPECT_EQ(scheduler.events[2].velocity, 127);
    EXPECT_EQ(scheduler.events[4].velocity, 0);
}

TEST(EventScheduler, RenderingMixesTracksWithTheirGains) {
    auto synth = FluidSynthesizer::make(32, 4096, std::nullopt, nullptr, 44100, 0.5);
    const int font = synth->loadBank(std::filesystem::path(ONDREL_TEST_FIXTURES) / "looped-sines.sf2", false, false);
    for (int channel : {0, 1}) synth->selectProgram(channel, font, 0, 0);
    EventScheduler scheduler({trackOf({scheduledNote(0, 1)}, 0), trackOf({scheduledNote(0, 1, 7200)}, 1)}, 32, 4096, 44100);
    std::vector<float> left(2048, 7.0F);
    std::vector<float> right(2048, 7.0F);
    scheduler.render(0, *synth, {}, left, right);
    EXPECT_EQ(left[0], 7.0F);
    EXPECT_EQ(scheduler.position, 0);

    const auto rendered = [&](std::vector<float> gains) {
        auto own = FluidSynthesizer::make(32, 4096, std::nullopt, nullptr, 44100, 0.5);
        const int id = own->loadBank(std::filesystem::path(ONDREL_TEST_FIXTURES) / "looped-sines.sf2", false, false);
        for (int channel : {0, 1}) own->selectProgram(channel, id, 0, 0);
        EventScheduler fresh({trackOf({scheduledNote(0, 1)}, 0), trackOf({scheduledNote(0, 1, 7200)}, 1)}, 32, 4096, 44100);
        std::vector<float> out(2048);
        std::vector<float> other(2048);
        fresh.render(2048, *own, gains, out, other);
        return out;
    };
    const std::vector<float> both = rendered({1, 1});
    const std::vector<float> firstOnly = rendered({1, 0});
    const std::vector<float> secondOnly = rendered({0}); // tracks beyond the list play at 1
    const std::vector<float> halved = rendered({0.5F, NAN});
    double energy = 0;
    for (std::size_t i = 0; i < both.size(); ++i) {
        EXPECT_NEAR(both[i], firstOnly[i] + secondOnly[i], 1e-3) << i;
        EXPECT_NEAR(halved[i], firstOnly[i] * 0.5F, 1e-3) << i;
        energy += static_cast<double>(secondOnly[i]) * secondOnly[i];
    }
    EXPECT_GT(energy, 1);
}

TEST(EventScheduler, ClickBeatsAndSeeking) {
    auto synth = FluidSynthesizer::make(32, 4096, std::nullopt);
    EventScheduler scheduler({trackOf({scheduledNote(3, 1)})}, 32, 4096, 100);
    scheduler.seek(350);
    EXPECT_EQ(scheduler.nextEvent, 1);
    scheduler.seek(-5);
    EXPECT_EQ(scheduler.position, 0);
    EXPECT_EQ(scheduler.nextEvent, 0);

    const ClickRun run(9, 37, 76, 50, 127, 10, 25, 4, 3, 5);
    std::vector<bool> downbeats;
    for (int beat = 0; beat < 10; ++beat) downbeats.push_back(run.isDownbeat(beat));
    EXPECT_EQ(downbeats, (std::vector<bool>{false, true, false, false, false, true, false, false, false, true}));
    EXPECT_EQ(ClickRun(9, 37, 76, 50, 127, 0, 25, 0, 0, 0).beatsPerBar, 1);

    scheduler.seek(100);
    scheduler.startClick(run);
    EXPECT_EQ(scheduler.click->start, 110);
    std::vector<float> left(100);
    std::vector<float> right(100);
    // Beats at 110 (an ordinary beat) and 135 (a downbeat), each sounding 5 frames.
    scheduler.render(37, *synth, {}, left, right);
    EXPECT_EQ(scheduler.nextBeat, 2);
    EXPECT_EQ(synth->noteOns(), 2);
    EXPECT_EQ(synth->noteOffs(), 1);
    EXPECT_EQ(scheduler.clickOff, (std::pair<std::int64_t, std::int64_t>{140, 76}));
    const auto sounding = scheduler.stopClick();
    ASSERT_TRUE(sounding);
    EXPECT_EQ(*sounding, (std::pair<std::int64_t, std::int64_t>{9, 76}));
    EXPECT_FALSE(scheduler.hasClick());
}

} // namespace
} // namespace ondrel::playback
