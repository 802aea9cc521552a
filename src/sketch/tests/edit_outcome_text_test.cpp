#include "sketch/edit/song_edit_command.hpp"
#include "sketch/validation/parse_sketch.hpp"
#include "sketch/writer/sketch_writer.hpp"
#include "edit_test_songs.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <tuple>

namespace ondrel::sketch {
namespace {

// The session writes every outcome's song back into the text: that text must read into the
// same song.
TEST(EditOutcomeText, OutcomesWriteIntoTextThatReadsBackIntoTheSameSong) {
    const Song leadSheet = fixture("lead_sheet.vd");
    const Song minimal = fixture("minimal.vd");
    const std::vector<std::tuple<const char*, const Song*, SongEditCommand>> commands = {
        {"add a section", &minimal, SongEditCommand::addSection(std::nullopt)},
        {"duplicate the first section", &minimal, SongEditCommand::duplicateSection(0)},
        {"set the first section's key", &leadSheet, SongEditCommand::setSectionKey(Key(4, "major"), 0)},
        {"set the song's tempo", &leadSheet, SongEditCommand::setSongTempo(Tempo{Duration::quarter(), 96, std::nullopt})},
        {"move the last track up", &leadSheet, SongEditCommand::moveTrack(leadSheet.tracks.back().variableName, -1)},
    };
    for (const auto& [what, songPointer, command] : commands) {
        SCOPED_TRACE(what);
        const Song& song = *songPointer;
        const EditOutcome outcome = command.apply(song);
        const std::string text = writeSketch(outcome.song);
        const ParseResult read = parseSketch(text);
        ASSERT_TRUE(read.song) << text;
        EXPECT_EQ(*read.song, outcome.song) << text;
    }
}

} // namespace
} // namespace ondrel::sketch
