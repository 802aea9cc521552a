#include "sketch/edit/song_edit_command.hpp"
#include "sketch/grid/grid_error.hpp"

#include "phrase_test_songs.hpp"

#include <gtest/gtest.h>

namespace ondrel::sketch {
namespace {

using testing::songOf;

// A riff used at bars 1-2 of guitar; bars 3-6 are plain.
Song guitarRiffSong() {
    return songOf("s1*6 |",
                  "riff = {\n  c'2 d' | e'1 |\n}\n\n"
                  "guitar = {\n  \\riff | f'1 | g'1 | a'1 | b'1 |\n}\n",
                  {{"guitar"}});
}

TEST(PhraseCommands, SummariesAndOutcomesThatReadBack) {
    const Song song = guitarRiffSong();
    struct Case {
        const char* what;
        SongEditCommand command;
        std::string summary;
        bool changesPhrase = false;
    };
    const std::vector<Case> cases = {
        {"make", SongEditCommand::makePhrase("bridge", "guitar", BarRange{3, 6}), "Made bridge from bars 3\u20136 of guitar"},
        {"make one bar", SongEditCommand::makePhrase("bridge", "guitar", BarRange{3, 3}), "Made bridge from bar 3 of guitar"},
        {"use", SongEditCommand::usePhrase("riff", "guitar", BarRange{3, 6}, PhraseTransposition::make("c", "d")),
         "Used riff in bars 3\u20136 of guitar"},
        {"detach one", SongEditCommand::detachUse("guitar", 0), "Detached a phrase use in guitar"},
        {"detach over bars", SongEditCommand::detachUses("guitar", BarRange{2, 4}),
         "Detached the phrase uses in bars 2\u20134 of guitar"},
        {"rename", SongEditCommand::renamePhrase("riff", "hook"), "Renamed riff to hook"},
        {"delete", SongEditCommand::deletePhrase("riff"), "Deleted riff"},
        {"shift", SongEditCommand::setPhraseShift("guitar", 0, 4), "Set the shift of a phrase use in guitar to 4 quarter tones"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const EditOutcome outcome = c.command.apply(song);
        EXPECT_EQ(outcome.summary, c.summary);
        EXPECT_EQ(outcome.phraseChange, std::nullopt);
        testing::expectReadsBack(outcome.song);
    }
}

TEST(PhraseCommands, RefusalsPassThrough) {
    const Song song = guitarRiffSong();
    const std::vector<std::pair<SongEditCommand, std::string>> cases = {
        {SongEditCommand::makePhrase("bridge", "drums", BarRange{3, 4}), "There is no track named \"drums\"."},
        {SongEditCommand::makePhrase("guitar", "guitar", BarRange{3, 4}),
         "The name guitar is already used by a phrase, a track or lyrics."},
        {SongEditCommand::usePhrase("riff", "guitar", BarRange{3, 5}, std::nullopt),
         "riff has 2 bars, so it fits a selection of 2, 4, \u2026 bars, not 3."},
        {SongEditCommand::detachUse("guitar", 1), "Those bars are written out already."},
        {SongEditCommand::detachUses("guitar", BarRange{3, 6}), "None of those bars uses a phrase."},
        {SongEditCommand::renamePhrase("verse", "hook"), "There is no phrase verse."},
        {SongEditCommand::deletePhrase("verse"), "There is no phrase verse."},
        {SongEditCommand::setPhraseShift("guitar", 5, 2), "There is no use there."},
    };
    for (const auto& [command, sentence] : cases) {
        try {
            command.apply(song);
            ADD_FAILURE() << "no refusal for: " << sentence;
        } catch (const GridError& error) {
            EXPECT_EQ(error.errorDescription(), sentence);
        }
    }
}

TEST(PhraseCommands, ShiftingAUseRendersItAtItsNewPitch) {
    const Song song = guitarRiffSong();
    const EditOutcome outcome = SongEditCommand::setPhraseShift("guitar", 0, 4).apply(song);
    EXPECT_EQ(outcome.song.tracks[0].bars[1], Bar(2, {Event::note(Pitch("fs'"), Duration::whole())}));
    EXPECT_EQ(outcome.song.phrases, song.phrases);
}

} // namespace
} // namespace ondrel::sketch
