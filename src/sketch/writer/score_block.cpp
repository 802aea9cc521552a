#include "sketch/writer/score_block.hpp"

#include "sketch/writer/layout_block.hpp"
#include "sketch/writer/staff_names.hpp"
#include "sketch/writer/tablature.hpp"
#include "sketch/values/vd_text.hpp"

namespace ondrel::sketch {

namespace {

std::string lyricsLine(const std::string& voice, const std::string& lyrics) {
    return "\\new Lyrics \\lyricsto \"" + voice + "\" \\" + lyrics;
}

std::string voiceNumberCommand(std::size_t member) {
    switch (member) {
    case 0: return "\\voiceOne";
    case 1: return "\\voiceTwo";
    case 2: return "\\voiceThree";
    default: return "\\voiceFour";
    }
}

std::string spaces(std::size_t count) { return std::string(count, ' '); }

} // namespace

std::string staffContext(Track::Kind kind) {
    switch (kind) {
    case Track::Kind::notes: return "Staff";
    case Track::Kind::chords: return "ChordNames";
    case Track::Kind::drums: return "DrumStaff";
    case Track::Kind::figures: return "FiguredBass";
    }
    return "Staff";
}

int staffNameMode(const std::vector<Track>& tracks) {
    std::size_t staves = 0;
    for (const auto& track : tracks) {
        if ((track.kind == Track::Kind::notes || track.kind == Track::Kind::drums) && !track.isVoice) {
            ++staves;
        }
    }
    return staves < 2 ? 3 : staves < 5 ? 2 : 1;
}

std::string withClause(const std::vector<std::string>& settings) {
    if (settings.empty()) {
        return "";
    }
    std::string text = " \\with {";
    for (const auto& setting : settings) {
        text += " " + setting;
    }
    return text + " }";
}

std::string groupOpening(TrackGroup::Kind kind, const std::optional<std::string>& name, int nameMode) {
    std::vector<std::string> settings;
    if (nameMode != 3 && name) {
        settings.push_back("instrumentName = \"" + escapeVdString(*name) + "\"");
    }
    return "\\new " + contextName(kind) + withClause(settings) + " <<";
}

std::vector<std::string> staffSettings(const Track& track, int nameMode, bool withNames) {
    std::vector<std::string> settings;
    if (withNames) {
        if (auto setting = instrumentNameSetting(track, nameMode)) {
            settings.push_back(std::move(*setting));
        }
    }
    if (track.kind != Track::Kind::drums && track.metadata.sound && !track.metadata.sound->empty()) {
        settings.push_back("midiInstrument = \"" + *track.metadata.sound + "\"");
    }
    return settings;
}

std::string staffLine(const Track& track, bool chordExceptions, int nameMode, bool namedVoice, bool withNames) {
    const auto& name = track.variableName;
    std::string with;
    std::string voice;
    switch (track.kind) {
    case Track::Kind::notes:
        with = withClause(staffSettings(track, nameMode, withNames));
        if (namedVoice) {
            voice = " \\new Voice = \"" + name + "\"";
        }
        break;
    case Track::Kind::chords: {
        auto settings = staffSettings(track, nameMode, withNames);
        if (chordExceptions) {
            settings.emplace_back("chordNameExceptions = \\sketchExceptions");
        }
        with = withClause(settings);
        break;
    }
    case Track::Kind::drums: with = withClause(staffSettings(track, nameMode, withNames)); break;
    case Track::Kind::figures: break;
    }
    return "\\new " + staffContext(track.kind) + " = \"" + name + "\"" + with + voice + " << \\form \\" + name + " >>";
}

std::vector<std::string> staffBlockLines(const Track& track, const Song& song, bool chordExceptions, int nameMode,
                                         const TabPlan& tabPlan, const std::string& indent) {
    const auto lyrics = song.lyricsForTrack(track.variableName);
    const bool namedVoice = !lyrics.empty() && track.kind == Track::Kind::notes;
    const auto tabLine = tabPlan.staffLine(track);
    std::vector<std::string> body{staffLine(track, chordExceptions, nameMode, namedVoice, !tabLine.has_value())};
    for (const auto& entry : lyrics) {
        body.push_back(lyricsLine(track.variableName, entry.variableName));
    }
    std::vector<std::string> lines;
    if (tabLine) {
        std::vector<std::string> settings;
        if (auto setting = instrumentNameSetting(track, nameMode)) {
            settings.push_back(std::move(*setting));
        }
        lines.push_back(indent + "\\new StaffGroup" + withClause(settings) + " <<");
        body.push_back(*tabLine);
        for (const auto& line : body) {
            lines.push_back(indent + "  " + line);
        }
        lines.push_back(indent + ">>");
        return lines;
    }
    for (const auto& line : body) {
        lines.push_back(indent + line);
    }
    return lines;
}

std::vector<std::string> voicedStaffLines(const std::vector<std::int64_t>& members, const Song& song, int nameMode) {
    std::vector<std::string> lines;
    if (members.empty()) {
        return lines;
    }
    const auto& staff = song.tracks[static_cast<std::size_t>(members.front())];
    const std::string voiceContext = staff.kind == Track::Kind::drums ? "DrumVoice" : "Voice";
    lines.push_back("\\new " + staffContext(staff.kind) + " = \"" + staff.variableName + "\"" +
                    withClause(staffSettings(staff, nameMode, true)) + " <<");
    lines.emplace_back("  \\form");
    for (std::size_t i = 0; i < members.size(); ++i) {
        const auto& name = song.tracks[static_cast<std::size_t>(members[i])].variableName;
        lines.push_back("  \\new " + voiceContext + " = \"" + name + "\" { " + voiceNumberCommand(i) + " \\" + name +
                        " }");
    }
    lines.emplace_back(">>");
    for (const auto member : members) {
        const auto& name = song.tracks[static_cast<std::size_t>(member)].variableName;
        for (const auto& entry : song.lyricsForTrack(name)) {
            lines.push_back(lyricsLine(name, entry.variableName));
        }
    }
    return lines;
}

std::vector<std::string> scoreBlock(const Song& song, bool chordExceptions, int nameMode, bool web,
                                    const TabPlan& tabPlan) {
    std::vector<std::string> lines{"\\score {", "  <<"};
    for (std::size_t t = 0; t < song.tracks.size(); ++t) {
        const auto& track = song.tracks[t];
        const auto groups = song.trackGroups(track.variableName);
        for (std::size_t j = 0; j < groups.size(); ++j) {
            if (!groups[j].members.empty() && groups[j].members.front() == track.variableName) {
                lines.push_back(spaces(2 * (j + 2)) + groupOpening(groups[j].kind, groups[j].name, nameMode));
            }
        }
        if (!track.isVoice) {
            const auto indent = spaces(2 * (groups.size() + 2));
            if (t + 1 < song.tracks.size() && song.tracks[t + 1].isVoice) {
                for (const auto& line : voicedStaffLines(song.staffMembers(static_cast<std::int64_t>(t)), song,
                                                         nameMode)) {
                    lines.push_back(indent + line);
                }
            } else {
                for (auto& line : staffBlockLines(track, song, chordExceptions, nameMode, tabPlan, indent)) {
                    lines.push_back(std::move(line));
                }
            }
        }
        for (std::size_t j = groups.size(); j-- > 0;) {
            if (!groups[j].members.empty() && groups[j].members.back() == track.variableName) {
                lines.push_back(spaces(2 * (j + 2)) + ">>");
            }
        }
    }
    lines.emplace_back("  >>");
    for (auto& line : layoutBlock(song, 1, web ? proportionalNotationLines() : std::vector<std::string>{}, web)) {
        lines.push_back(std::move(line));
    }
    lines.emplace_back("}");
    return lines;
}

} // namespace ondrel::sketch
