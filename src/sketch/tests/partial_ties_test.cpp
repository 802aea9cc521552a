#include "sketch/grid/form_spec.hpp"
#include "sketch/edit/song_edit_command.hpp"
#include "sketch/note_edits/partial_ties.hpp"

#include <gtest/gtest.h>

namespace ondrel::sketch {
namespace {

// Sections A (bar 1) and B (bar 2): a chord c' e' whose two pitches are tied
// on their own into the c' that opens bar 2.
Song tiedChord() {
    SectionSpec a;
    a.id = UUID::make();
    a.label = "A";
    a.barCount = 1;
    a.key = Key(0, "major");
    SectionSpec b = a;
    b.id = UUID::make();
    b.label = "B";
    Song song;
    song.form = FormSpec{{a, b}, Roadmap::none(), {}, {}}.makeForm();
    Event chord = Event::chord({Pitch(std::int64_t{96}), Pitch(std::int64_t{104})}, Duration::whole());
    chord = chord.withTies({true, false});
    song.tracks = {Track("lead", TrackKind::notes, false, {},
                         {Bar(1, {chord}), Bar(2, {Event::note(Pitch(std::int64_t{96}), Duration::whole())})})};
    song.validate();
    return song;
}

TEST(PartialTies, DroppedWhenTheNextEventNoLongerHoldsThePitch) {
    const Song song = tiedChord();
    EXPECT_EQ(droppingPartialTies(song, song).second, std::vector<DroppedPartialTie>{});

    EditOutcome outcome = SongEditCommand::duplicateSection(0).apply(song);
    EXPECT_EQ(outcome.summary, "Duplicated section 1; Dropped a tie on one note of a chord, since the next event no "
                               "longer holds it: bar 1 of lead, the tie on c'");
    EXPECT_EQ(outcome.droppedPartialTies, (std::vector<DroppedPartialTie>{{"lead", 1, "c'"}}));
    EXPECT_FALSE(outcome.song.tracks[0].bars[0].events[0].isTied());

    EXPECT_EQ(DroppedPartialTie::report({{"lead", 1, "c'"}, {"lead", 1, "c'"}, {"bass", 2, "e,"}}),
              "Dropped a tie on one note of a chord, since the next event no longer holds it: bar 1 of lead, the tie "
              "on c'; bar 2 of bass, the tie on e,");
    EXPECT_FALSE(DroppedPartialTie::report({}));
}

} // namespace
} // namespace ondrel::sketch
