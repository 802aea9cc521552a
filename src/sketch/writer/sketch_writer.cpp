#include "sketch/writer/sketch_writer.hpp"

#include "sketch/text/joined.hpp"
#include "sketch/model/song.hpp"
#include "sketch/writer/chord_name_exceptions.hpp"
#include "sketch/writer/form_block.hpp"
#include "sketch/writer/header_lines.hpp"
#include "sketch/writer/movement_pieces.hpp"
#include "sketch/writer/movement_text.hpp"
#include "sketch/writer/phrases_block.hpp"
#include "sketch/quantise/remark_entries.hpp"
#include "sketch/writer/score_block.hpp"
#include "sketch/writer/staff_names.hpp"
#include "sketch/writer/tablature.hpp"
#include "sketch/writer/track_music.hpp"
#include "sketch/writer/voice_directions.hpp"
#include "sketch/writer/web_rows.hpp"

namespace ondrel::sketch {

namespace {

// A block followed by its empty line; nothing at all for a block without lines.
void appendBlock(std::vector<std::string>& lines, std::vector<std::string> block) {
    if (block.empty()) {
        return;
    }
    text::appendLines(lines, std::move(block));
    lines.emplace_back();
}

std::vector<std::string> withoutBreaks(const std::vector<std::string>& lines) {
    return splitLines(strippingBreaks(joinLines(lines)));
}

} // namespace

std::string writeSketch(const Song& song) { return writeSketch(song, SketchWriteOptions{}); }

std::string writeEngravingSketch(const Song& song, bool web, int staffSize, EngravingSettings::Remarks remarks,
                                 bool editionNote) {
    return writeSketch(song, SketchWriteOptions{true, web, staffSize, remarks, editionNote});
}

std::string writeSketch(const Song& song, const SketchWriteOptions& options) {
    const bool engraving = options.forEngraving;
    if (engraving && !options.web) {
        if (const auto pieces = MovementSplit::pieces(song, std::nullopt)) {
            return movementSketchText(song, *pieces, options.remarks, options.editionNote);
        }
    }
    const auto remarks = engraving ? remarkEntries(song) : std::vector<RemarkEntry>{};
    const bool expandPhrases = engraving && options.remarks != EngravingSettings::Remarks::foot && !remarks.empty();
    const int nameMode = engraving ? staffNameMode(song.tracks) : 0;
    const std::optional<WebRows> rows = engraving && options.web ? std::optional<WebRows>(WebRows(song.form))
                                                                 : std::nullopt;
    const TabPlan tabPlan = engraving ? TabPlan(song, std::nullopt) : TabPlan::none();
    const auto directions = VoiceDirections::inferred(song);

    std::vector<std::string> lines = headerLines(song);
    lines.emplace_back();
    appendKeptBlocks(song, KeptBlock::Anchor::afterHeader, rows.has_value(), lines);
    text::appendLines(lines, formBlockLines(song, rows));
    lines.emplace_back();
    if (!expandPhrases) {
        appendBlock(lines, phrasesBlock(song));
    }
    for (const auto& track : song.tracks) {
        auto music = trackMusicLines(track, song, true, expandPhrases, std::nullopt, true, !expandPhrases, true,
                                     &directions);
        if (rows) {
            music = withoutBreaks(music);
        }
        text::appendLines(lines, std::move(music));
        lines.emplace_back();
        for (const auto& lyrics : song.lyricsForTrack(track.variableName)) {
            text::appendLines(lines, lyricsLines(lyrics.variableName, lyrics.body));
            lines.emplace_back();
        }
        if (const auto entry = tabPlan.entries.find(track.variableName); entry != tabPlan.entries.end()) {
            appendBlock(lines, trackMusicLines(track, song, false, true, entry->second.variable, false, false, false,
                                               nullptr));
        }
    }
    const auto exceptions = chordNameExceptionLines(song);
    if (exceptions) {
        appendBlock(lines, *exceptions);
    }
    appendKeptBlocks(song, KeptBlock::Anchor::beforeScore, rows.has_value(), lines);
    if (engraving) {
        if (options.editionNote && !options.web) {
            appendBlock(lines, editionNoteHeaderLines(editionNote(song, std::nullopt)));
        }
        text::appendLines(lines, staffSizeLines(song, nameMode, options.web, options.staffSize));
        lines.emplace_back();
        if (options.web) {
            lines.emplace_back("\\header { tagline = ##f }");
            lines.emplace_back();
        }
    }
    text::appendLines(lines, scoreBlock(song, exceptions.has_value(), nameMode, engraving && options.web, tabPlan));
    if (engraving && options.remarks == EngravingSettings::Remarks::commentsPage) {
        text::appendLines(lines, commentsPageLines(remarks));
    }
    std::string text = joinLines(lines);
    text += '\n';
    return text;
}

} // namespace ondrel::sketch
