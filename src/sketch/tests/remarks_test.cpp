#include "sketch/edit/song_edit_command.hpp"
#include "sketch/grid/grid_error.hpp"
#include "sketch/grid/song_steps.hpp"
#include "sketch/writer/remark_entries.hpp"
#include "sketch/quantise/remarks.hpp"
#include "sketch/validation/parse_sketch.hpp"
#include "sketch/writer/sketch_writer.hpp"

#include "sketch/model/song.hpp"
#include "grid_refusal.hpp"
#include "song_builders.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace ondrel::sketch {

namespace {

Event remarkedQuarter(std::string text, std::string offset = "0 . 3") {
    Event event = Event::note(Pitch(std::int64_t{96}), Duration::quarter());
    event.remark = Remark{std::move(text), std::move(offset)};
    return event;
}

// Melody: bar 1 c' held over three steps, then d' with a remark; bar 2 a rest
// and e' tied into bar 3. Harmony ends with a rest.
const char* const remarksText = R"(\version "2.24.0"
\language "english"

form = {
  \key c \major \time 4/4 \tempo 4 = 120
  s1*4 |
}

harmony = \chordmode {
  c1 | f1 | g1 | r1 |
}

melody = {
  c'2 ~ c'4 \footnote #'(1 . 2) "old" d'4 | r2 e'2 ~ | e'4 f'4 g'2 | a'2 d''2 |
}

kit = \drummode {
  bd4 hh sn hh | bd4 hh sn hh | bd4 hh sn hh | bd4 hh sn hh |
}

\score {
  <<
    \new ChordNames = "harmony" << \form \harmony >>
    \new Staff = "melody" << \form \melody >>
    \new DrumStaff = "kit" << \form \kit >>
  >>
}
)";

Song remarksSong() {
    ParseResult read = parseSketch(remarksText);
    if (!read.song) throw std::runtime_error("the remarks sketch does not read");
    return *read.song;
}

constexpr std::int64_t harmony = 0;
constexpr std::int64_t remarkedMelody = 1;
constexpr std::int64_t kit = 2;

// The remark of the melody's event that starts at an onset of a bar.
std::optional<Remark> remarkAt(const Song& song, std::int64_t bar, Fraction onset) {
    for (const RemarkEntry& entry : remarkEntries(song))
        if (entry.track == "melody" && entry.bar == bar && entry.onset == onset) return entry.remark;
    return std::nullopt;
}

} // namespace

TEST(Remarks, SettingAddsOrChangesTheRemarkOfTheSoundingNote) {
    const Song song = remarksSong();
    ASSERT_EQ(remarkAt(song, 1, Fraction(3, 4)), (Remark{"old", "1 . 2"}));

    // A hold names the note it extends; the text is trimmed, inner breaks kept.
    const RemarkEdit added = setRemark(song, " \n Why\nthis \n", remarkedMelody, 1, 2, std::nullopt);
    EXPECT_EQ(added.change, RemarkEdit::Change::added);
    EXPECT_EQ(added.words, "Added a remark to bar 1 of Melody");
    EXPECT_EQ(remarkAt(added.song, 1, Fraction(0)), (Remark{"Why\nthis", "0 . 3"}));
    EXPECT_TRUE(added.changedPhrases.empty());

    // A remark already there keeps its offset and reports a change, even with the same text.
    const RemarkEdit changed = setRemark(song, "old", remarkedMelody, 1, 3, std::nullopt);
    EXPECT_EQ(changed.change, RemarkEdit::Change::changed);
    EXPECT_EQ(changed.words, "Changed the remark of bar 1 of Melody");
    EXPECT_EQ(remarkAt(changed.song, 1, Fraction(3, 4)), (Remark{"old", "1 . 2"}));

    // A rest of a notes track takes a remark.
    const RemarkEdit onRest = setRemark(song, "tacet", remarkedMelody, 2, 1, std::nullopt);
    EXPECT_EQ(remarkAt(onRest.song, 2, Fraction(0)), (Remark{"tacet", "0 . 3"}));
}

TEST(Remarks, RemovingAndRemovingAgain) {
    const Song song = remarksSong();
    const RemarkEdit removed = removeRemark(song, remarkedMelody, 1, 3, std::nullopt);
    EXPECT_EQ(removed.change, RemarkEdit::Change::removed);
    EXPECT_EQ(removed.words, "Removed the remark of bar 1 of Melody");
    EXPECT_EQ(remarkAt(removed.song, 1, Fraction(3, 4)), std::nullopt);
    EXPECT_EQ(removedRemarkCount(song, removed.song), 1);
    EXPECT_EQ(refusal([&] { removeRemark(removed.song, remarkedMelody, 1, 3, std::nullopt); }),
              "There is no remark on that note.");
}

TEST(Remarks, Refusals) {
    Song song = remarksSong();
    song.tracks[remarkedMelody].bars[3].verbatim = Verbatim{"a'2 d''2", VerbatimReason::command("shape"), {}, {}, {}, {}};
    const auto set = [&](std::string text, std::int64_t track, std::int64_t bar, std::int64_t step) {
        return refusal([&] { setRemark(song, text, track, bar, step, std::nullopt); });
    };
    const std::vector<std::pair<std::string, std::string>> cases{
        {set(" \n\t ", remarkedMelody, 1, 0), "A remark needs some text."},
        {set("x", 5, 1, 0), "There is no track 6."},
        {set("x", remarkedMelody, 9, 0), "There is no bar 9."},
        {set("x", remarkedMelody, 4, 0), "Bar 4 is kept as written, so it takes no step edits; edit the bar as text."},
        {set("x", remarkedMelody, 1, 4), "There is no step 5."},
        {set("x", remarkedMelody, 1, -1), "There is no step 0."},
        {set("x", remarkedMelody, 3, 0), "Bar 3 starts with a tie; a rest cannot go inside it."},
        {set("x", harmony, 1, 0), "A remark goes on a note, a chord or a rest."},
        {set("x", harmony, 4, 0), "A remark goes on a note, a chord or a rest."},
        {set("x", kit, 1, 0), "A remark goes on a note, a chord or a rest."},
        // Removing runs the same checks before looking for the remark.
        {refusal([&] { removeRemark(song, remarkedMelody, 3, 0, std::nullopt); }),
         "Bar 3 starts with a tie; a rest cannot go inside it."},
    };
    for (const auto& [got, expected] : cases) EXPECT_EQ(got, expected);
}

TEST(Remarks, SoundingStartWalksBackOverHolds) {
    const Song song = remarksSong();
    const StepBar bar1 = *stepBar(song, remarkedMelody, 1);
    EXPECT_EQ(soundingStart(bar1, 2), 0);
    EXPECT_EQ(soundingStart(bar1, 3), 3);
    EXPECT_EQ(soundingStart(bar1, 4), std::nullopt);
    EXPECT_EQ(soundingStart(*stepBar(song, remarkedMelody, 3), 0), std::nullopt);
    EXPECT_EQ(remark(song, remarkedMelody, 1, 3, std::nullopt), (Remark{"old", "1 . 2"}));
    EXPECT_EQ(remark(song, remarkedMelody, 3, 0, std::nullopt), std::nullopt);
    EXPECT_EQ(fromRawValue<RemarkEdit::Change>("removed"), RemarkEdit::Change::removed);
    EXPECT_EQ(fromRawValue<RemarkEdit::Change>("Removed"), std::nullopt);
}

TEST(Remarks, CommandsSummariseWithTheEditsWordsAndWriteReadableText) {
    const Song song = remarksSong();
    const std::vector<std::pair<SongEditCommand, std::string>> commands{
        {SongEditCommand::setRemark("Why", "melody", 1, 1, std::nullopt), "Added a remark to bar 1 of Melody"},
        {SongEditCommand::setRemark("two\nlines", "melody", 1, 3, std::nullopt), "Changed the remark of bar 1 of Melody"},
        {SongEditCommand::removeRemark("melody", 1, 3, std::nullopt), "Removed the remark of bar 1 of Melody"},
    };
    for (const auto& [command, summary] : commands) {
        SCOPED_TRACE(summary);
        const EditOutcome outcome = command.apply(song);
        EXPECT_EQ(outcome.summary, summary);
        const std::string text = writeSketch(outcome.song);
        const ParseResult read = parseSketch(text);
        ASSERT_TRUE(read.song) << text;
        EXPECT_EQ(*read.song, outcome.song) << text;
    }
    EXPECT_EQ(refusal([&] { SongEditCommand::setRemark("x", "Melody", 1, 0, std::nullopt).apply(song); }),
              "There is no track named \"Melody\".");
    EXPECT_EQ(refusal([&] { SongEditCommand::removeRemark("melody", 1, 0, "no such grid").apply(song); }),
              "That grid is not offered for 4/4.");
}

TEST(RemarkCounts, CountsRemovedRemarksByTrackAndText) {
    const Track line("melody", TrackKind::notes, false, {},
                     {Bar(1, {remarkedQuarter("same"), remarkedQuarter("same")}), Bar(2, {remarkedQuarter("kept")})});
    const Song before = songWith({line});
    EXPECT_EQ(remarkCounts(before), (std::map<std::string, std::int64_t>{{"melody\x01same", 2}, {"melody\x01kept", 1}}));

    // Deleting the bar with two remarks of the same text counts 2.
    Track shorter = line;
    shorter.bars.erase(shorter.bars.begin());
    EXPECT_EQ(removedRemarkCount(before, songWith({shorter})), 2);

    // Changing one remark's text counts 1; moving it in its track or changing
    // its offset counts nothing.
    Track changed = line;
    changed.bars[1].events[0].remark->text = "other";
    EXPECT_EQ(removedRemarkCount(before, songWith({changed})), 1);
    Track moved("melody", TrackKind::notes, false, {},
                {Bar(1, {remarkedQuarter("kept", "1 . 1")}), Bar(2, {remarkedQuarter("same"), remarkedQuarter("same")})});
    EXPECT_EQ(removedRemarkCount(before, songWith({moved})), 0);

    // A remark that moves to another track counts as removed; added ones never count.
    Track renamed = line;
    renamed.variableName = "other";
    EXPECT_EQ(removedRemarkCount(before, songWith({renamed})), 3);
    EXPECT_EQ(removedRemarkCount(songWith({}), before), 0);
}

} // namespace ondrel::sketch
