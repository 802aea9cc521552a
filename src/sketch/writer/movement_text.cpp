#include "sketch/writer/movement_text.hpp"

#include "sketch/text/joined.hpp"
#include "sketch/model/movements.hpp"
#include "sketch/writer/chord_name_exceptions.hpp"
#include "sketch/writer/header_lines.hpp"
#include "sketch/writer/remark_entries.hpp"
#include "sketch/writer/score_block.hpp"
#include "sketch/writer/staff_names.hpp"
#include "sketch/writer/tablature.hpp"
#include "sketch/writer/track_music.hpp"
#include "sketch/model/voice_directions.hpp"

namespace ondrel::sketch {

namespace {

} // namespace

std::string movementSketchText(const Song& song, const std::vector<MovementSplit::Piece>& pieces,
                               EngravingSettings::Remarks remarksPage, bool editionNote) {
    const int nameMode = staffNameMode(song.tracks);
    const auto remarks = remarkEntries(song);
    const bool withRemarks = remarksPage == EngravingSettings::Remarks::foot || remarks.empty();

    Song shared = song;
    shared.header.extras = sharedHeaderFields(song);
    std::vector<std::string> lines = headerLines(shared);
    lines.emplace_back();
    appendKeptBlocks(song, KeptBlock::Anchor::afterHeader, false, lines);

    std::vector<TabPlan> plans;
    for (const auto& piece : pieces) {
        plans.emplace_back(piece.song, std::nullopt);
        const auto& plan = plans.back();
        const auto directions = VoiceDirections::inferred(piece.song);
        text::appendLines(lines, piece.formLines(std::nullopt));
        lines.emplace_back();
        for (const auto& track : piece.song.tracks) {
            text::appendLines(lines, trackMusicLines(track, piece.song, false, true, std::nullopt, true, withRemarks, true,
                                          &directions));
            lines.emplace_back();
            for (const auto& lyrics : piece.song.lyricsForTrack(track.variableName)) {
                text::appendLines(lines, lyricsLines(lyrics.variableName, lyrics.body));
                lines.emplace_back();
            }
            auto tablature = plan.variableLines(track, piece.song);
            if (!tablature.empty()) {
                text::appendLines(lines, std::move(tablature));
                lines.emplace_back();
            }
        }
    }
    const auto exceptions = chordNameExceptionLines(song);
    if (exceptions) {
        text::appendLines(lines, *exceptions);
        lines.emplace_back();
    }
    appendKeptBlocks(song, KeptBlock::Anchor::beforeScore, false, lines);
    if (editionNote) {
        if (const auto note = sketch::editionNote(song, std::nullopt)) {
            text::appendLines(lines, editionNoteHeaderLines(note));
            lines.emplace_back();
        }
    }
    text::appendLines(lines, staffSizeLines(song, nameMode, false, 20));
    lines.emplace_back();
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const auto& piece = pieces[i];
        if (i > 0 && piece.movement.pageBreakBefore) {
            lines.emplace_back("\\pageBreak");
            lines.emplace_back();
        }
        text::appendLines(lines, piece.scoreLines(scoreBlock(piece.song, exceptions.has_value(), nameMode, false, plans[i])));
        if (i + 1 < pieces.size()) {
            lines.emplace_back();
        }
    }
    if (remarksPage == EngravingSettings::Remarks::commentsPage) {
        text::appendLines(lines, commentsPageLines(remarks));
    }
    return joinLines(lines) + "\n";
}

} // namespace ondrel::sketch
