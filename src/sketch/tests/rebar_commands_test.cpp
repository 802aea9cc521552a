#include "sketch/grid/form_spec.hpp"
#include "sketch/edit/song_edit_command.hpp"
#include "sketch/grid/grid_error.hpp"
#include "sketch/reader/parse_result.hpp"
#include "sketch/writer/sketch_writer.hpp"
#include "edit_test_songs.hpp"
#include "grid_refusal.hpp"

#include <gtest/gtest.h>

namespace ondrel::sketch {
namespace {

using Strings = std::vector<std::string>;

std::string trackText(const Song& song, const std::string& variable) {
    std::string text = writeSketch(song);
    auto start = text.find(variable + " = ");
    return text.substr(start, text.find('}', start) - start + 1);
}

TEST(RebarCommands, SetPickup) {
    const Song plain = sketch("\\time 4/4\n  s1*2 |", "c'1 | d'1 |");
    const Song withPickup = sketch("\\time 4/4 \\partial 4\n  s4 | s1 |", "g'8 a'8 | c''1 |");
    struct Case {
        const char* what;
        const Song* song;
        std::optional<Duration> pickup;
        std::string summary;
        Strings lines; // of the rebar report; none when it has none
        std::string melody;
    };
    const std::vector<Case> cases = {
        {"the same pickup changes nothing", &withPickup, Duration::quarter(), "Set the pickup", {},
         "melody = {\n  g'8 a' | c''1 |\n}"},
        {"a new pickup bar opens empty", &plain, Duration::quarter(), "Set the pickup", {},
         "melody = {\n  r4 | c'1 | d'1 |\n}"},
        {"removing the pickup lists its notes", &withPickup, std::nullopt, "Removed the pickup",
         {"melody g', melody a' dropped from the pickup"}, "melody = {\n  c''1 |\n}"},
        {"a longer pickup keeps the notes against the bar line", &withPickup, Duration::half(), "Set the pickup", {},
         "melody = {\n  r4 g'8 a' | c''1 |\n}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const EditOutcome outcome = SongEditCommand::setPickup(c.pickup).apply(*c.song);
        EXPECT_EQ(outcome.summary, c.summary);
        EXPECT_EQ(outcome.rebarReport ? outcome.rebarReport->lines() : Strings{}, c.lines);
        EXPECT_EQ(trackText(outcome.song, "melody"), c.melody);
        expectReadsBack(outcome.song);
    }
    EXPECT_EQ(SongEditCommand::setPickup(Duration::quarter()).apply(withPickup).song, withPickup);
}

TEST(RebarCommands, SetPickupRefusals) {
    // The new form refuses a pickup as long as its bar.
    const Song song = sketch("\\time 4/4\n  s1 |", "c'1 |");
    EXPECT_EQ(refusal(SongEditCommand::setPickup(Duration::whole()), song),
              "Invalid form: the pickup (1) must be shorter than the bar (4/4).");
    // A form with a cadenza bar cannot be held as a specification.
    const Song cadenza = sketch("\\time 4/4\n  s1 | \\cadenzaOn s1*7/4 \\cadenzaOff \\bar \"|\"",
                                "c'1 | c'1 c'2. \\bar \"|\"");
    EXPECT_EQ(refusal(SongEditCommand::setPickup(Duration::quarter()), cadenza),
              "This form was written by hand and cannot be edited as sections.");
}

TEST(RebarCommands, ReplaceBars) {
    const Song song = sketch("\\time 4/4\n  s1*3 |", "c'2 d'2 ~ | d'1 | e'1 |");
    struct Case {
        const char* what;
        std::int64_t from;
        std::string text;
        std::string melody;
    };
    const std::vector<Case> cases = {
        {"a new bar", 3, "f'2 g'2 |", "melody = {\n  c'2 d'~ | d'1 | f'2 g' |\n}"},
        {"a tie into the first replaced bar that no longer goes on is dropped", 2, "r1 |",
         "melody = {\n  c'2 d' | r1 | e'1 |\n}"},
        {"a typed tie into another pitch is dropped", 2, "d'1 ~ |", "melody = {\n  c'2 d'~ | d'1 | e'1 |\n}"},
        {"typed durations carry from the bar before", 3, "f' |", "melody = {\n  c'2 d'~ | d'1 | f'1 |\n}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const EditOutcome outcome = SongEditCommand::replaceBars("melody", c.from, c.text).apply(song);
        EXPECT_EQ(outcome.summary, "Replaced melody from bar " + std::to_string(c.from));
        EXPECT_EQ(trackText(outcome.song, "melody"), c.melody);
        EXPECT_FALSE(outcome.followReport);
        expectReadsBack(outcome.song);
    }
    // The bars as they stand change nothing.
    EXPECT_EQ(SongEditCommand::replaceBars("melody", 1, "c'2 d'2 ~ | d'1 |").apply(song).song, song);
}

TEST(RebarCommands, ReplaceBarsKeepsWhatFollowingKeptBarsInherit) {
    const Song song = sketch("\\time 4/4\n  s1*2 |", "c'2 d'2 | e' ~ e'4-> f'4 |");
    ASSERT_TRUE(song.tracks[0].bars[1].verbatim);
    const EditOutcome outcome = SongEditCommand::replaceBars("melody", 1, "c'4 d' e' f' |").apply(song);
    const Bar& kept = outcome.song.tracks[0].bars[1];
    ASSERT_TRUE(kept.verbatim);
    EXPECT_EQ(kept.verbatim->text.substr(0, 4), "e'2 ");
    EXPECT_EQ(kept.events, song.tracks[0].bars[1].events);
    expectReadsBack(outcome.song);
}

TEST(RebarCommands, ReplaceBarsOnTheChordsTrackFollows) {
    const Song song = sketch("\\time 4/4\n  s1*2 |", "c'1 | e'1 |", "c1 | c1 |");
    const EditOutcome same = SongEditCommand::replaceBars("harmony", 1, "c1 |").apply(song);
    EXPECT_EQ(same.song, song);
    EXPECT_FALSE(same.followReport);
    const EditOutcome kept = SongEditCommand::replaceBars("harmony", 2, "a1:m |").apply(song, true);
    EXPECT_EQ(kept.summary, "Replaced harmony from bar 2");
    EXPECT_FALSE(kept.followReport);
    EXPECT_EQ(kept.song.tracks[1].bars, song.tracks[1].bars);
    expectReadsBack(kept.song);
}

TEST(RebarCommands, ReplaceBarsRefusals) {
    const Song song = sketch("\\time 4/4\n  s1*3 |", "c'2 ~ c'4-> d'4 ~ | d'1 | e'1 |");
    ASSERT_TRUE(song.tracks[0].bars[0].verbatim);
    struct Case {
        std::string track;
        std::int64_t from;
        std::string text;
        std::string sentence;
    };
    const std::vector<Case> cases = {
        {"melody", 0, "c'1 |", "There is no bar 0."},
        {"melody", 4, "c'1 |", "There is no bar 4."},
        {"lead", 1, "c'1 |", "There is no track named \"lead\"."},
        {"melody", 1, "   ", "There are no bars to write."},
        {"melody", 2, "r1 |",
         "Bar 1 is kept as written and ends tied into bar 2, which no longer continues the tie; edit bars 1–2 "
         "together."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(refusal(SongEditCommand::replaceBars(c.track, c.from, c.text), song), c.sentence);
    }
    const Song plain = sketch("\\time 4/4\n  s1*3 |", "c'1 | d'1 | e'1 |");
    EXPECT_EQ(refusal(SongEditCommand::replaceBars("melody", 2, "c'2 ~ c'4-> d'4 ~ |"), plain),
              "The tie at the end of bar 2 goes to nothing: bar 3 starts with e'.");
}

} // namespace
} // namespace ondrel::sketch
