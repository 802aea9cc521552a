#include "sketch/model/song.hpp"
#include "sketch/performance/articulations.hpp"

#include <gtest/gtest.h>

namespace ondrel::sketch {
namespace {

Event markedNote(std::vector<std::string> marks) {
    return Event::note(Pitch(std::int64_t{96}), Duration::quarter(), false, std::move(marks));
}

const Instrument& violin() {
    static const Instrument instrument = *Instrument::named("violin");
    return instrument;
}

Articulations::Availability offering(std::set<Articulation> articulations, std::string onlyFor = "") {
    return [=](const Instrument& instrument) {
        return onlyFor.empty() || instrument.name == onlyFor ? articulations : std::set<Articulation>{};
    };
}

TEST(Articulations, WrittenMarks) {
    const struct {
        std::vector<std::string> marks;
        Articulation articulation;
        std::optional<std::int64_t> tremolo;
    } cases[] = {
        {{}, Articulation::none, std::nullopt},
        {{".", "!"}, Articulation::staccatissimo, std::nullopt},
        {{"^\\staccatissimo", "-."}, Articulation::staccatissimo, std::nullopt},
        {{"-"}, Articulation::none, std::nullopt},
        {{":32", "."}, Articulation::staccato, 32},
        {{".", ":32"}, Articulation::staccato, std::nullopt},
        {{":12"}, Articulation::none, std::nullopt},
        {{":"}, Articulation::none, std::nullopt},
        {{"-\\tweak color #red -."}, Articulation::staccato, std::nullopt},
        {{"-\\parenthesize -!"}, Articulation::staccatissimo, std::nullopt},
    };
    for (const auto& c : cases) {
        const Articulations::Written written = Articulations::written(markedNote(c.marks));
        EXPECT_EQ(written.articulation, c.articulation) << ::testing::PrintToString(c.marks);
        EXPECT_EQ(written.tremolo, c.tremolo) << ::testing::PrintToString(c.marks);
    }
}

TEST(Articulations, PassagesFollowInstrumentChanges) {
    const Articulations::Passage start{violin(), Articulation::none};
    const std::vector<InstrumentChange> changes{{"violin", Fraction(3, 4)}, {"pizzicato strings", Fraction(1, 2)}};
    EXPECT_EQ(Articulations::passage(start, violin(), changes, Fraction(1, 4)), start);
    EXPECT_EQ(Articulations::passage(start, violin(), changes, Fraction(1, 2)),
              (Articulations::Passage{violin(), Articulation::pizzicato}));
    EXPECT_EQ(Articulations::passage(start, violin(), changes, std::nullopt), start);

    const Instrument flute = *Instrument::named("flute");
    const Articulations::Passage fluteStart{flute, Articulation::none};
    EXPECT_EQ(Articulations::passage(fluteStart, flute, {{"pizzicato strings", Fraction(0)}}, std::nullopt),
              (Articulations::Passage{*Instrument::named("pizzicato strings"), Articulation::none}));
    EXPECT_EQ(Articulations::passage(fluteStart, flute, {{"kazoo", Fraction(0)}}, std::nullopt),
              (Articulations::Passage{Instrument::acousticGrand(), Articulation::none}));
}

TEST(Articulations, Resolution) {
    const Instrument pizz = *Instrument::named("pizzicato strings");
    using R = Articulations::Resolution;
    const struct {
        Articulation written;
        std::optional<std::int64_t> tremolo;
        Articulation mode;
        Articulations::Availability available;
        R expected;
    } cases[] = {
        {Articulation::staccato, std::nullopt, Articulation::none, offering({}), {violin(), Articulation::none, 0.5, {}}},
        {Articulation::staccatissimo, std::nullopt, Articulation::none, offering({}),
         {violin(), Articulation::none, 1.0 / 3.0, {}}},
        {Articulation::staccatissimo, std::nullopt, Articulation::none, offering({Articulation::staccato}),
         {violin(), Articulation::staccatissimo, {}, {}}},
        {Articulation::none, std::nullopt, Articulation::pizzicato, offering({}), {pizz, Articulation::none, {}, {}}},
        {Articulation::staccato, std::nullopt, Articulation::pizzicato, offering({}), {pizz, Articulation::none, 0.5, {}}},
        {Articulation::none, 16, Articulation::pizzicato, offering({Articulation::tremolo}, "violin"),
         {violin(), Articulation::tremolo, {}, {}}},
        {Articulation::staccato, 16, Articulation::none, offering({}), {violin(), Articulation::none, {}, 16}},
        {Articulation::staccato, std::nullopt, Articulation::pizzicato, offering({Articulation::staccato}, "pizzicato strings"),
         {pizz, Articulation::staccato, {}, {}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Articulations::resolve(c.written, c.tremolo, {violin(), c.mode}, c.available), c.expected)
            << rawValue(c.written) << " " << rawValue(c.mode);
    }
}

TEST(Articulations, StrippingKeepsOtherMarks) {
    const Event stripped = withoutArticulationMarks(markedNote({":16", "\\p", "-.", "^\\staccatissimo", "("}));
    EXPECT_EQ(stripped.marks, (std::vector<std::string>{"\\p", "("}));
    Bar bar(1, {markedNote({"."})}, {}, std::nullopt, {BarVoice(Fraction(0), {markedNote({"!", "\\f"})})});
    const Bar strippedBar = withoutArticulationMarks(bar);
    EXPECT_TRUE(strippedBar.events[0].marks.empty());
    EXPECT_EQ(strippedBar.voices[0].events[0].marks, std::vector<std::string>{"\\f"});

    // A song whose consistency check fails still comes back without the marks.
    Song broken;
    Track track("melody", TrackKind::notes, false, {}, {bar});
    broken.tracks = {track};
    const Song result = withoutArticulationMarks(broken);
    ASSERT_EQ(result.tracks.size(), 1U);
    EXPECT_TRUE(result.tracks[0].bars[0].events[0].marks.empty());
}

} // namespace
} // namespace ondrel::sketch
