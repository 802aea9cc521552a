#include "sketch/writer/part_text.hpp"

#include "sketch/text/joined.hpp"
#include "sketch/writer/form_block.hpp"
#include "sketch/writer/header_lines.hpp"
#include "sketch/writer/layout_block.hpp"
#include "sketch/writer/remark_entries.hpp"
#include "sketch/writer/score_block.hpp"
#include "sketch/writer/staff_names.hpp"
#include "sketch/writer/tablature.hpp"
#include "sketch/writer/track_music.hpp"
#include "sketch/values/vd_text.hpp"
#include "sketch/writer/web_rows.hpp"
#include "sketch/writer/track_settings_line.hpp"

#include <algorithm>
#include <set>

namespace ondrel::sketch {

namespace {

std::string depthIndent(int depth) { return std::string(static_cast<std::size_t>(2 * std::max(depth, 0)), ' '); }

std::set<std::string> playerNames(const std::vector<Track>& players) {
    std::set<std::string> names;
    for (const auto& player : players) {
        names.insert(player.variableName);
    }
    return names;
}

std::vector<RemarkEntry> playerRemarks(const Song& song, const std::set<std::string>& names) {
    std::vector<RemarkEntry> entries;
    for (auto& entry : remarkEntries(song)) {
        if (names.contains(entry.track)) {
            entries.push_back(std::move(entry));
        }
    }
    return entries;
}

bool contains(const std::vector<std::string>& members, const std::string& name) {
    return std::find(members.begin(), members.end(), name) != members.end();
}

} // namespace

std::vector<std::string> staffLines(const Track& track, const std::vector<Lyrics>& lyrics, int depth, int nameMode,
                                    const TabPlan& tabPlan) {
    const auto& name = track.variableName;
    const auto nameClause = instrumentNameSetting(track, nameMode);
    const auto tabLine = tabPlan.staffLine(track);
    const std::string with = nameClause && !tabLine ? " \\with { " + *nameClause + " }" : "";
    const bool notes = track.kind == Track::Kind::notes;
    const std::string voice = notes && !lyrics.empty() ? " \\new Voice = \"" + name + "\"" : "";
    const auto context = staffContext(track.kind);
    std::vector<std::string> lines;
    int staffDepth = depth;
    if (tabLine) {
        lines.push_back(depthIndent(depth) + "\\new StaffGroup" +
                        (nameClause ? " \\with { " + *nameClause + " }" : std::string()) + " <<");
        staffDepth = depth + 1;
    }
    const auto indent = depthIndent(staffDepth);
    if (!notes || !track.metadata.transposition) {
        lines.push_back(indent + "\\new " + context + " = \"" + name + "\"" + with + voice + " << \\form \\" + name +
                        " >>");
    } else {
        const auto transposition = writtenPitchName(*track.metadata.transposition);
        lines.push_back(indent + "\\new " + context + " = \"" + name + "\"" + with + " {");
        lines.push_back(depthIndent(staffDepth + 1) + "\\transposition " + transposition);
        lines.push_back(depthIndent(staffDepth + 1) + "\\transpose " + transposition + " c'" + voice +
                        " << \\form \\" + name + " >>");
        lines.push_back(indent + "}");
    }
    if (notes) {
        for (const auto& entry : lyrics) {
            lines.push_back(indent + "\\new Lyrics \\lyricsto \"" + name + "\" \\" + entry.variableName);
        }
    }
    if (tabLine) {
        lines.push_back(indent + *tabLine);
        lines.push_back(depthIndent(depth) + ">>");
    }
    return lines;
}

std::vector<std::string> PartText::preambleLines() const {
    std::vector<std::string> lines = versionLines(song);
    lines.emplace_back();
    if (web) {
        lines.emplace_back("\\header { tagline = ##f }");
    } else {
        lines.emplace_back("\\header {");
        std::optional<std::string> title = song.header.title ? song.header.title : documentName;
        if (title) {
            lines.push_back("  title = \"" + escapeVdString(*title) + "\"");
        }
        std::string instrument;
        if (!groups.empty() && groups.front().name) {
            instrument = *groups.front().name;
        } else if (!players.empty()) {
            instrument = players.front().displayName();
        }
        lines.push_back("  instrument = \"" + escapeVdString(instrument) + "\"");
        if (editionNote) {
            if (const auto note = sketch::editionNote(song, playerNames(players))) {
                lines.push_back("  ondrelEditionNote = \"" + escapeVdString(*note) + "\"");
            }
        }
        lines.emplace_back("}");
    }
    lines.emplace_back();
    appendKeptBlocks(song, KeptBlock::Anchor::afterHeader, web, lines);
    return lines;
}

void PartText::variableLines(std::vector<std::string>& lines, std::map<std::string, std::vector<Lyrics>>& lyrics,
                             bool remarkMarks, bool webForm, const TabPlan& tabPlan) const {
    for (const auto& player : players) {
        auto music = trackMusicLines(player, song, false, true, std::nullopt, true, remarkMarks, false, nullptr);
        if (webForm) {
            music = splitLines(strippingBreaks(joinLines(music)));
        }
        text::appendLines(lines, std::move(music));
        lines.emplace_back();
        auto own = song.lyricsForTrack(player.variableName);
        for (const auto& entry : own) {
            text::appendLines(lines, lyricsLines(entry.variableName, entry.body));
            lines.emplace_back();
        }
        lyrics[player.variableName] = std::move(own);
        auto tablature = tabPlan.variableLines(player, song);
        if (!tablature.empty()) {
            text::appendLines(lines, std::move(tablature));
            lines.emplace_back();
        }
    }
}

std::vector<std::string> PartText::scoreLines(const std::map<std::string, std::vector<Lyrics>>& lyrics, int nameMode,
                                              const TabPlan& tabPlan) const {
    const auto lyricsOf = [&](const std::string& name) {
        const auto found = lyrics.find(name);
        return found == lyrics.end() ? std::vector<Lyrics>{} : found->second;
    };
    // A group opens at its first member that has a staff here and closes at its last, so a
    // figures track at either end of a group leaves the brackets balanced.
    const auto names = playerNames(players);
    const auto firstPlayer = [&](const TrackGroup& group) -> std::string {
        for (const auto& member : group.members) {
            if (names.contains(member)) {
                return member;
            }
        }
        return {};
    };
    const auto lastPlayer = [&](const TrackGroup& group) -> std::string {
        for (auto member = group.members.rbegin(); member != group.members.rend(); ++member) {
            if (names.contains(*member)) {
                return *member;
            }
        }
        return {};
    };
    std::vector<std::string> lines{"\\score {"};
    const bool anyLyrics = std::any_of(players.begin(), players.end(),
                                       [&](const Track& player) { return !lyricsOf(player.variableName).empty(); });
    if (!groups.empty() || anyLyrics) {
        lines.push_back(depthIndent(1) + "<<");
        for (const auto& player : players) {
            const auto& name = player.variableName;
            std::vector<const TrackGroup*> member;
            for (const auto& group : groups) {
                if (contains(group.members, name)) {
                    member.push_back(&group);
                }
            }
            for (std::size_t k = 0; k < member.size(); ++k) {
                if (firstPlayer(*member[k]) == name) {
                    lines.push_back(depthIndent(2 + static_cast<int>(k)) +
                                    groupOpening(member[k]->kind, member[k]->name, nameMode));
                }
            }
            text::appendLines(lines, staffLines(player, lyricsOf(name), 2 + static_cast<int>(member.size()), nameMode, tabPlan));
            for (std::size_t k = member.size(); k-- > 0;) {
                if (lastPlayer(*member[k]) == name) {
                    lines.push_back(depthIndent(2 + static_cast<int>(k)) + ">>");
                }
            }
        }
        lines.push_back(depthIndent(1) + ">>");
    } else if (!players.empty()) {
        text::appendLines(lines, staffLines(players.front(), {}, 1, nameMode, tabPlan));
    }
    text::appendLines(lines, layoutBlock(song, 1, web ? proportionalNotationLines() : std::vector<std::string>{}, web));
    lines.emplace_back("}");
    return lines;
}

std::vector<std::string> PartText::webPageLines(int nameMode) const {
    std::vector<std::string> lines{"#(set-global-staff-size " + std::to_string(staffSize) + ")"};
    const auto indents = nameIndents(nameMode, players, groups);
    text::appendLines(lines, paperBlock(indents.indent, indents.shortIndent, true, {}));
    lines.emplace_back();
    return lines;
}

std::string PartText::text() const {
    const auto names = playerNames(players);
    const auto entries = playerRemarks(song, names);
    const bool marksOff = remarks != EngravingSettings::Remarks::foot && !entries.empty();
    const int nameMode = web ? staffNameMode(players) : 0;
    const std::optional<WebRows> rows = web ? std::optional<WebRows>(WebRows(song.form)) : std::nullopt;
    const TabPlan tabPlan(song, names);

    std::vector<std::string> lines = preambleLines();
    text::appendLines(lines, formBlockLines(song, rows));
    lines.emplace_back();
    std::map<std::string, std::vector<Lyrics>> lyrics;
    variableLines(lines, lyrics, !marksOff, web, tabPlan);
    appendKeptBlocks(song, KeptBlock::Anchor::beforeScore, web, lines);
    if (web) {
        text::appendLines(lines, webPageLines(nameMode));
    }
    text::appendLines(lines, scoreLines(lyrics, nameMode, tabPlan));
    if (remarks == EngravingSettings::Remarks::commentsPage) {
        text::appendLines(lines, commentsPageLines(entries));
    }
    return joinLines(lines) + "\n";
}

std::string PartText::movementText(const std::vector<MovementSplit::Piece>& pieces,
                                   const std::optional<TrackGroup>& group) const {
    const auto entries = playerRemarks(song, playerNames(players));
    const bool marksOff = remarks != EngravingSettings::Remarks::foot && !entries.empty();

    std::vector<std::string> lines = preambleLines();
    std::vector<PartText> parts;
    std::vector<TabPlan> plans;
    std::vector<std::map<std::string, std::vector<Lyrics>>> lyrics(pieces.size());
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const auto& piece = pieces[i];
        PartText part;
        part.song = piece.song;
        for (const auto& track : piece.song.tracks) {
            if (printsStaff(track)) {
                part.players.push_back(track);
            }
        }
        if (group) {
            for (const auto& candidate : piece.song.groups) {
                if (candidate.kind == group->kind) {
                    part.groups.push_back(candidate);
                }
            }
        }
        part.documentName = documentName;
        part.remarks = remarks;
        plans.emplace_back(part.song, playerNames(part.players));
        text::appendLines(lines, piece.formLines(std::nullopt));
        lines.emplace_back();
        part.variableLines(lines, lyrics[i], !marksOff, false, plans.back());
        parts.push_back(std::move(part));
    }
    appendKeptBlocks(song, KeptBlock::Anchor::beforeScore, false, lines);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0 && pieces[i].movement.pageBreakBefore) {
            lines.emplace_back("\\pageBreak");
            lines.emplace_back();
        }
        text::appendLines(lines, pieces[i].scoreLines(parts[i].scoreLines(lyrics[i], 0, plans[i])));
        if (i + 1 < pieces.size()) {
            lines.emplace_back();
        }
    }
    if (remarks == EngravingSettings::Remarks::commentsPage) {
        text::appendLines(lines, commentsPageLines(entries));
    }
    return joinLines(lines) + "\n";
}

std::optional<std::string> engravingText(std::int64_t forTrack, const Song& song,
                                         const std::optional<std::string>& documentName,
                                         EngravingSettings::Remarks remarks, bool editionNote) {
    if (forTrack < 0 || forTrack >= static_cast<std::int64_t>(song.tracks.size())) {
        return std::nullopt;
    }
    const auto& track = song.tracks[static_cast<std::size_t>(forTrack)];
    if (track.kind == Track::Kind::chords || track.kind == Track::Kind::figures) {
        return std::nullopt;
    }
    PartText part;
    part.song = song;
    const auto group = song.group(track.variableName);
    if (group) {
        for (const auto& candidate : song.tracks) {
            if (contains(group->members, candidate.variableName) && printsStaff(candidate)) {
                part.players.push_back(candidate);
            }
        }
        part.groups = {*group};
    } else {
        part.players = {track};
    }
    part.documentName = documentName;
    part.remarks = remarks;
    part.editionNote = editionNote;
    if (const auto pieces = MovementSplit::pieces(song, playerNames(part.players))) {
        return part.movementText(*pieces, group);
    }
    return part.text();
}

std::optional<std::string> webPartText(const Song& song, const std::vector<std::string>& tracks, bool isGroup,
                                       int staffSize, EngravingSettings::Remarks remarks) {
    PartText part;
    part.song = song;
    for (const auto& track : song.tracks) {
        if (contains(tracks, track.variableName) && printsStaff(track)) {
            part.players.push_back(track);
        }
    }
    if (part.players.empty()) {
        return std::nullopt;
    }
    if (isGroup) {
        if (const auto outer = song.trackGroup(part.players.front().variableName)) {
            for (const auto& group : song.groups) {
                if (std::all_of(group.members.begin(), group.members.end(),
                                [&](const std::string& member) { return contains(outer->members, member); })) {
                    part.groups.push_back(group);
                }
            }
        }
    }
    part.web = true;
    part.staffSize = staffSize;
    part.remarks = remarks;
    return part.text();
}

bool printsStaff(const Track& track) {
    return track.kind == Track::Kind::notes || track.kind == Track::Kind::drums;
}

} // namespace ondrel::sketch
