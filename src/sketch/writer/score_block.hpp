#pragma once

#include "sketch/model/song.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ondrel::sketch {

struct TabPlan;

// The staff-name mode for a set of tracks: 3 (no names) for fewer than two staves of notes
// or drums, 2 (full names on the first system) for fewer than five, else 1 (short names).
int staffNameMode(const std::vector<Track>& tracks);
// " \with { a b }", or nothing for no settings.
std::string withClause(const std::vector<std::string>& settings);
// "\new PianoStaff \with { instrumentName = "Piano" } <<".
std::string groupOpening(TrackGroup::Kind kind, const std::optional<std::string>& name, int nameMode);
// The name setting (when asked for) and the sound of a staff.
std::vector<std::string> staffSettings(const Track& track, int nameMode, bool withNames);
// The one line of a staff without voice tracks.
std::string staffLine(const Track& track, bool chordExceptions, int nameMode, bool namedVoice, bool withNames);
// A staff with its lyrics, wrapped with its tablature staff when the plan has one.
std::vector<std::string> staffBlockLines(const Track& track, const Song& song, bool chordExceptions, int nameMode,
                                         const TabPlan& tabPlan, const std::string& indent);
// A staff track and its voice tracks as one staff with numbered voices, then their lyrics.
std::vector<std::string> voicedStaffLines(const std::vector<std::int64_t>& members, const Song& song, int nameMode);
// The \score block: every staff in track order inside its groups, then the layout block.
std::vector<std::string> scoreBlock(const Song& song, bool chordExceptions, int nameMode, bool web,
                                    const TabPlan& tabPlan);

// The staff context of a track kind: Staff, ChordNames, DrumStaff, FiguredBass.
std::string staffContext(Track::Kind kind);

} // namespace ondrel::sketch
