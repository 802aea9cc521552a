#include "sketch/grid/form_spec.hpp"
#include "sketch/edit/song_edit_command.hpp"
#include "sketch/grid/grid_error.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace ondrel::sketch {
namespace {

// Sections A (bars 1-2, in d major) and B (bars 3-4); the lead plays one
// pitch per bar so that each bar can be followed.
Song twoSectionSong() {
    SectionSpec a;
    a.id = UUID::make();
    a.label = "A";
    a.barCount = 2;
    a.key = Key(4, "major");
    SectionSpec b = a;
    b.id = UUID::make();
    b.label = "B";
    b.key.reset();
    Song song;
    song.form = FormSpec{{a, b}, Roadmap::none(), {}, {}}.makeForm();
    std::vector<Bar> bars;
    for (std::int64_t n = 1; n <= 4; ++n)
        bars.emplace_back(n, std::vector<Event>{Event::note(Pitch(std::int64_t{94 + 2 * n}), Duration::whole())});
    song.tracks = {Track("lead", TrackKind::notes, false, {}, bars)};
    song.validate();
    return song;
}

std::vector<std::int64_t> leadSlots(const Song& song) {
    std::vector<std::int64_t> out;
    for (const Bar& bar : song.tracks[0].bars) {
        const auto* note = std::get_if<EventKind::Note>(&bar.events.front().kind().value);
        out.push_back(note ? note->pitch.slot() : 0);
    }
    return out;
}

using Slots = std::vector<std::int64_t>;

TEST(SectionEdits, StructuralCommandsCarryBarsWithTheirSections) {
    const Song song = twoSectionSong();
    struct Case {
        SongEditCommand command;
        std::string summary;
        Slots lead;
        std::vector<std::optional<std::string>> labels;
    };
    using L = std::vector<std::optional<std::string>>;
    const std::vector<Case> cases = {
        {SongEditCommand::moveSection(1, -1), "Moved section 2 up", {100, 102, 96, 98}, L{"B", "A"}},
        {SongEditCommand::moveSection(0, 0), "Moved section 1 down", {96, 98, 100, 102}, L{"A", "B"}},
        {SongEditCommand::duplicateSection(0), "Duplicated section 1", {96, 98, 0, 0, 100, 102}, L{"A", "A", "B"}},
        {SongEditCommand::addSection(std::nullopt), "Added a section", {96, 98, 100, 102, 0, 0, 0, 0},
         L{"A", "B", "C"}},
        {SongEditCommand::insertSection(0), "Inserted a section at 1", {0, 0, 0, 0, 96, 98, 100, 102},
         L{"C", "A", "B"}},
        {SongEditCommand::addSection(-5), "Added a section", {0, 0, 0, 0, 96, 98, 100, 102}, L{"C", "A", "B"}},
    };
    for (const Case& c : cases) {
        EditOutcome outcome = c.command.apply(song);
        EXPECT_EQ(outcome.summary, c.summary);
        EXPECT_EQ(leadSlots(outcome.song), c.lead) << c.summary;
        L labels;
        for (const Section& s : outcome.song.form.sections) labels.push_back(s.label);
        EXPECT_EQ(labels, c.labels) << c.summary;
        EXPECT_FALSE(outcome.rebarReport) << c.summary;
    }
    EditOutcome moved = SongEditCommand::moveSection(1, -1).apply(song);
    EXPECT_EQ(moved.song.form.sections[0].key, Key(4, "major")) << "the new first section keeps the key it had";

    EditOutcome deleted = SongEditCommand::deleteSection(0).apply(song);
    EXPECT_EQ(deleted.summary, "Deleted section 1");
    EXPECT_EQ(leadSlots(deleted.song), (Slots{100, 102}));
    ASSERT_TRUE(deleted.rebarReport);
    EXPECT_EQ(deleted.rebarReport->lines(), (std::vector<std::string>{"bars 1 and 2 dropped"}));

    Song one = twoSectionSong();
    one = SongEditCommand::deleteSection(1).apply(one).song;
    EditOutcome kept = SongEditCommand::deleteSection(0).apply(one);
    EXPECT_EQ(kept.summary, "Deleted section 1");
    EXPECT_EQ(kept.song.form.sections.size(), 1u);
}

TEST(SectionEdits, Refusals) {
    const Song song = twoSectionSong();
    Song handWritten = song;
    handWritten.form.skeleton = {SkeletonItem::repeat(RepeatKind::volta, 2, {SkeletonItem::bars(1, 1)}),
                                 SkeletonItem::bars(2, 4)};
    const std::int64_t most = std::numeric_limits<std::int64_t>::max();
    const std::vector<std::tuple<SongEditCommand, const Song*, std::string>> cases = {
        {SongEditCommand::moveSection(0, -1), &song, "There is no section 0."},
        {SongEditCommand::moveSection(1, 1), &song, "There is no section 3."},
        {SongEditCommand::moveSection(5, -4), &song, "There is no section 2."},
        {SongEditCommand::moveSection(1, most), &song, "There is no section 3."},
        {SongEditCommand::moveSection(-1, std::numeric_limits<std::int64_t>::min()), &song, "There is no section 0."},
        {SongEditCommand::duplicateSection(2), &song, "There is no section 3."},
        {SongEditCommand::deleteSection(-1), &song, "There is no section 0."},
        {SongEditCommand::addSection(std::nullopt), &handWritten,
         "This form was written by hand and cannot be edited as sections."},
        {SongEditCommand::duplicateSection(0), &handWritten,
         "This form was written by hand and cannot be edited as sections."},
        {SongEditCommand::duplicateSection(7), &handWritten, "There is no section 8."},
    };
    for (const auto& [command, target, sentence] : cases) {
        try {
            command.apply(*target);
            ADD_FAILURE() << sentence;
        } catch (const GridError& e) {
            EXPECT_EQ(e.errorDescription(), sentence);
        }
    }
}

} // namespace
} // namespace ondrel::sketch

namespace ondrel::sketch {
namespace {

TEST(SectionEdits, ReshapeSummaries) {
    SectionSpec a;
    a.id = UUID::make();
    a.label = "A";
    a.barCount = 8;
    SectionSpec b = a;
    b.id = UUID::make();
    b.label.reset();
    b.repeatCount = 2;
    b.endings = {1, 1};
    const FormSpec old{{a, b}, Roadmap::none(), {}, {}};
    auto changed = [&](auto edit) {
        FormSpec n = old;
        edit(n);
        return n.changeSummary(old).value_or("Changed the form");
    };
    EXPECT_EQ(changed([](FormSpec& n) { n.sections[1].label = "B"; }), "Renamed section 2 to B");
    EXPECT_EQ(changed([](FormSpec& n) { n.sections[0].label.reset(); }), "Cleared the label of section 1");
    EXPECT_EQ(changed([](FormSpec& n) { n.sections[0].barCount = 1; }), "Section A is 1 bar");
    EXPECT_EQ(changed([](FormSpec& n) { n.sections[0].barCount = 12; }), "Section A is 12 bars");
    EXPECT_EQ(changed([](FormSpec& n) {
                  n.sections[1].repeatCount = 1;
                  n.sections[1].endings.clear();
              }),
              "Section 2 plays once");
    EXPECT_EQ(changed([](FormSpec& n) { n.sections[0].repeatCount = 3; }), "Section A repeats \u00d73");
    EXPECT_EQ(changed([](FormSpec& n) { n.sections[1].endings.clear(); }), "Section 2 has no endings");
    EXPECT_EQ(changed([](FormSpec& n) { n.sections[1].endings = {1, 1, 1}; }), "Section 2 has 3 endings");
    EXPECT_EQ(changed([](FormSpec& n) { n.sections[0].meter = Meter(3, 4); }), "Section A is 3/4");
    EXPECT_EQ(changed([](FormSpec& n) { n.sections[0].tempo.bpm = 90; }), "Changed the form");
    EXPECT_EQ(changed([](FormSpec& n) { n.roadmap = Roadmap::fine(); }), "Changed the roadmap");
    EXPECT_EQ(changed([](FormSpec& n) {
                  n.roadmap = Roadmap::fine();
                  n.pickup = Duration::quarter();
              }),
              "Changed the form");
    EXPECT_EQ(changed([](FormSpec&) {}), "Changed the form");
}

TEST(SectionEdits, ReshapeCarriesBarsOfResizedSections) {
    const Song song = twoSectionSong();
    FormSpec from = *FormSpec::fromForm(song.form);
    FormSpec longer = from;
    longer.sections[0].barCount = 3;
    EditOutcome outcome = SongEditCommand::reshape(longer, from).apply(song);
    EXPECT_EQ(outcome.summary, "Section A is 3 bars");
    EXPECT_EQ(leadSlots(outcome.song), (Slots{96, 98, 0, 100, 102}));
}

} // namespace
} // namespace ondrel::sketch
