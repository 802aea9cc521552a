#include "sketch/writer/movement_pieces.hpp"

#include "sketch/values/model_error.hpp"
#include "sketch/model/movement_numbering.hpp"
#include "sketch/model/movement_split.hpp"
#include "sketch/values/names.hpp"
#include "sketch/text/unicode_text.hpp"
#include "sketch/writer/form_block.hpp"
#include "sketch/writer/header_lines.hpp"
#include "sketch/writer/score_block.hpp"
#include "sketch/writer/tablature.hpp"
#include "sketch/writer/track_music.hpp"
#include "sketch/values/vd_text.hpp"
#include "sketch/model/voice_directions.hpp"
#include "sketch/writer/web_rows.hpp"

#include <algorithm>

namespace ondrel::sketch {

namespace {

std::optional<Song> validated(Song song) {
    try {
        song.validate();
    } catch (const ModelError&) {
        return std::nullopt;
    }
    return song;
}

bool hasBarNumberSetting(const Form& form) {
    return std::any_of(form.commands.begin(), form.commands.end(),
                       [](const FormCommand& command) { return barNumber(command.text).has_value(); });
}

// Every "\form" not followed by a letter gets the suffix.
std::string suffixingFormUses(const std::string& line, const std::string& suffix) {
    static const std::string word = "\\form";
    std::string result;
    std::size_t start = 0;
    while (true) {
        const auto at = line.find(word, start);
        if (at == std::string::npos) {
            result += line.substr(start);
            return result;
        }
        const auto after = at + word.size();
        result += line.substr(start, after - start);
        bool letterFollows = false;
        if (after < line.size()) {
            const auto scalar = text::decodeScalar(line, after);
            letterFollows = text::isLetter(scalar.scalar);
        }
        if (!letterFollows) {
            result += suffix;
        }
        start = after;
    }
}

} // namespace

std::vector<std::string> lyricsLines(const std::string& variable, const std::string& body) {
    return splitLines(variable + " = \\lyricmode {" + body + "}");
}

std::optional<Song> keepingTracks(const Song& song, const std::set<std::string>& names) {
    std::vector<Track> tracks;
    for (const auto& track : song.tracks) {
        if (names.contains(track.variableName)) {
            tracks.push_back(track);
        }
    }
    if (tracks.empty()) {
        return std::nullopt;
    }
    std::vector<TrackGroup> groups;
    for (auto group : song.groups) {
        std::erase_if(group.members, [&](const std::string& member) { return !names.contains(member); });
        if (!group.members.empty()) {
            groups.push_back(std::move(group));
        }
    }
    std::vector<Lyrics> lyrics;
    for (const auto& entry : song.lyrics) {
        if (names.contains(entry.track)) {
            lyrics.push_back(entry);
        }
    }
    Song kept;
    kept.header = song.header;
    kept.form = song.form;
    kept.keptBlocks = song.keptBlocks;
    kept.tracks = syncVoiceTrackMetadata(std::move(tracks));
    kept.groups = orderGroupsByTracks(groups, kept.tracks);
    kept.lyrics = std::move(lyrics);
    return validated(std::move(kept));
}

std::optional<Song> suffixingVariableNames(const Song& song, const std::string& suffix) {
    std::vector<Track> tracks;
    for (const auto& track : song.tracks) {
        Track renamed = track;
        if (!renamed.metadata.name || renamed.metadata.name->empty()) {
            renamed.metadata.name = displayName(track.variableName);
        }
        renamed.variableName = track.variableName + suffix;
        if (variableNameProblem(renamed.variableName)) {
            return std::nullopt;
        }
        try {
            renamed.validateSettings();
        } catch (const ModelError&) {
            return std::nullopt;
        }
        tracks.push_back(std::move(renamed));
    }
    std::vector<Lyrics> lyrics;
    for (const auto& entry : song.lyrics) {
        lyrics.push_back(Lyrics{entry.variableName + suffix, entry.body, entry.track + suffix});
    }
    std::vector<TrackGroup> groups;
    for (auto group : song.groups) {
        for (auto& member : group.members) {
            member += suffix;
        }
        groups.push_back(std::move(group));
    }
    Song renamed;
    renamed.header = song.header;
    renamed.form = song.form;
    renamed.keptBlocks = song.keptBlocks;
    renamed.tracks = syncVoiceTrackMetadata(std::move(tracks));
    renamed.groups = orderGroupsByTracks(groups, renamed.tracks);
    renamed.lyrics = std::move(lyrics);
    return validated(std::move(renamed));
}

std::vector<std::string> MovementSplit::Piece::formLines(const std::optional<WebRows>& rows) const {
    auto lines = formBlockLines(song, rows);
    if (!lines.empty()) {
        lines.front() = "form" + suffix + " = {";
    }
    return lines;
}

std::vector<std::string> MovementSplit::Piece::headerLines() const {
    std::vector<std::string> fields;
    if (movement.label) {
        fields.push_back("    piece = \"" + escapeVdString(*movement.label) + "\"");
    }
    for (const auto& field : movement.headerFields) {
        if (movement.label && field.name == "piece") {
            continue;
        }
        fields.push_back("    " + field.name + " = " + field.value);
    }
    if (fields.empty()) {
        return {};
    }
    std::vector<std::string> lines{"  \\header {"};
    lines.insert(lines.end(), fields.begin(), fields.end());
    lines.emplace_back("  }");
    return lines;
}

std::vector<std::string> MovementSplit::Piece::scoreLines(const std::vector<std::string>& lines) const {
    std::vector<std::string> result;
    for (const auto& line : lines) {
        result.push_back(suffixingFormUses(line, suffix));
    }
    for (auto index = result.size(); index-- > 0;) {
        if (result[index] == "}") {
            const auto header = headerLines();
            result.insert(result.begin() + static_cast<std::ptrdiff_t>(index), header.begin(), header.end());
            break;
        }
    }
    return result;
}

std::optional<std::vector<MovementSplit::Piece>>
MovementSplit::pieces(const Song& whole, const std::optional<std::set<std::string>>& keeping) {
    if (!hasBarNumberSetting(whole.form)) {
        return std::nullopt;
    }
    std::vector<Piece> result;
    for (const auto& movement : movements(whole)) {
        if (movement.number < 1 || movement.number > 99) {
            return std::nullopt;
        }
        auto alone = song(whole, movement.number, false);
        if (!alone) {
            return std::nullopt;
        }
        if (keeping) {
            if (std::none_of(movement.printedTracks.begin(), movement.printedTracks.end(),
                             [&](const std::string& name) { return keeping->contains(name); })) {
                continue;
            }
            alone = keepingTracks(*alone, *keeping);
            if (!alone) {
                return std::nullopt;
            }
        }
        const auto suffix = MovementNames::suffixed("Movement", static_cast<int>(movement.number));
        if (!suffix) {
            return std::nullopt;
        }
        auto suffixed = suffixingVariableNames(*alone, *suffix);
        if (!suffixed) {
            return std::nullopt;
        }
        result.push_back(Piece{movement, std::move(*suffixed), *suffix});
    }
    if (result.empty()) {
        return std::nullopt;
    }
    return result;
}

std::optional<std::string> MovementSplit::movementText(const Song& song, bool chordExceptions) {
    const auto split = pieces(song, std::nullopt);
    if (!split) {
        return std::nullopt;
    }
    std::vector<std::string> lines;
    for (const auto& piece : *split) {
        for (auto& line : piece.formLines(std::nullopt)) {
            lines.push_back(std::move(line));
        }
        lines.emplace_back();
        const auto directions = VoiceDirections::inferred(piece.song);
        for (const auto& track : piece.song.tracks) {
            for (auto& line : trackMusicLines(track, piece.song, false, true, std::nullopt, true, true, true,
                                              &directions)) {
                lines.push_back(std::move(line));
            }
            lines.emplace_back();
            for (const auto& lyrics : piece.song.lyricsForTrack(track.variableName)) {
                for (auto& line : lyricsLines(lyrics.variableName, lyrics.body)) {
                    lines.push_back(std::move(line));
                }
                lines.emplace_back();
            }
        }
    }
    for (std::size_t index = 0; index < split->size(); ++index) {
        const auto& piece = (*split)[index];
        if (index > 0 && piece.movement.pageBreakBefore) {
            lines.emplace_back("\\pageBreak");
            lines.emplace_back();
        }
        for (auto& line : piece.scoreLines(scoreBlock(piece.song, chordExceptions, 0, false, TabPlan::none()))) {
            lines.push_back(std::move(line));
        }
    }
    return joinLines(lines);
}

} // namespace ondrel::sketch
