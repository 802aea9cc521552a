#include "sketch/grid/grid_error.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace ondrel::sketch {
namespace {

TEST(GridError, Sentences) {
    Meter sevenEight{7, 8};
    sevenEight.groups = std::vector<std::int64_t>{2, 2, 3};
    const std::vector<std::pair<GridError, std::string>> table = {
        {GridError::noSuchTrack(0), "There is no track 1."},
        {GridError::noSuchBar(0), "There is no bar 0."},
        {GridError::noSuchVoice(0, 7, 1), "Bar 7 has no voice 2."},
        {GridError::noNoteAt(0, 3, 0), "There is no note at step 1 of bar 3."},
        {GridError::tieFromKeptBar(0, 4, 5),
         "Bar 4 is kept as written and ends tied into bar 5, which no longer continues the tie; edit bars "
         "4\u20135 together."},
        {GridError::insertPassesBarEnd(0, 2, {"c'4", "d'8"}), "Inserting there would push c'4, d'8 past the end of bar 2."},
        {GridError::insertPassesBarEnd(0, 2, {"c'4"}), "Inserting there would push c'4 past the end of bar 2."},
        {GridError::contentNotAllowed(TrackKind::drums), "That cannot go in a drums track."},
        {GridError::gridNotOffered(sevenEight), "That grid is not offered for 2,2,3 7/8."},
        {GridError::unknownTrack("lead"), "There is no track named \"lead\"."},
        {GridError::invalidTrackName("x y"), "\"x y\" is not a usable track name."},
        {GridError::noSuchPhrase("Riff"), "There is no phrase Riff."},
        {GridError::transpositionOutOfRangeInUse(1, 9, "Riff"),
         "Transposing would move a note of Riff, used in track 2 at bar 9, out of the range of pitches a sketch can "
         "hold."},
        {GridError::trackLimit(), "A song holds at most 32 staves."},
        {GridError::noChordsTrack(), "Add a Chords track first"},
        {GridError::noChordsToDerive(), "The chords track has no chords"},
        {GridError::deriveTrackLimit(), "The song already has 32 staves"},
        {GridError::invalidForm(FormSpecError::noSections()), "A form needs at least one section."},
        {GridError::rebarRefused(RebarRefusal::keptBar("lead", 3, RebarRefusal::Held::voices, 0)),
         "Bar 3 of lead holds more than one voice, so the music cannot be cut again at another bar length. Edit it "
         "as text or clear it first."},
        {GridError::rebarRefused(RebarRefusal::keptBar("lead", 3, RebarRefusal::Held::cadenza, 1)),
         "Bar 3 of lead is a cadenza bar, so the music cannot be cut again at another bar length (1 more bar like "
         "it). Edit it as text or clear it first."},
        {GridError::rebarRefused(RebarRefusal::keptBar("lead", 3, RebarRefusal::Held::keptText, 2)),
         "Bar 3 of lead is kept as written, so the music cannot be cut again at another bar length (2 more bars "
         "like it). Edit it as text or clear it first."},
        {GridError::rebarRefused(RebarRefusal::roadmapMark("The segno at bar 5")),
         "The segno at bar 5 would fall inside a bar of the new meter; move it first."},
        {GridError::replacement("As it is."), "As it is."},
    };
    for (const auto& [error, sentence] : table) {
        EXPECT_EQ(error.errorDescription(), sentence);
        EXPECT_EQ(std::string(error.what()), sentence);
    }
}

TEST(GridError, EqualityAndWrapping) {
    EXPECT_NE(GridError::insertPassesBarEnd(0, 2, {"a", "b"}), GridError::insertPassesBarEnd(0, 2, {"b", "a"}));
    EXPECT_NE(GridError::freeBar(0, 2), GridError::freeBar(1, 2));
    EXPECT_NE(GridError::phrase("x"), GridError::replacement("x"));

    EXPECT_EQ(GridError::wrapping(ModelError::invalidTrackName("9x")), GridError::invalidTrackName("9x"));
    EXPECT_EQ(GridError::wrapping(ModelError::invalidGroup("Bad group.")), GridError::groupShape("Bad group."));
    EXPECT_EQ(GridError::wrapping(ModelError::invalidKey("k")), GridError::model(ModelError::invalidKey("k")));
    GridError other = GridError::wrapping(std::runtime_error("x"));
    EXPECT_EQ(other.errorDescription(), "Invalid form: x.");
    try {
        throw ModelError::invalidTrackName("q");
    } catch (...) {
        EXPECT_EQ(GridError::wrappingCurrent(), GridError::invalidTrackName("q"));
    }
}

} // namespace
} // namespace ondrel::sketch
