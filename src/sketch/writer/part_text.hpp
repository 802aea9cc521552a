#pragma once

#include "sketch/model/song.hpp"
#include "sketch/writer/engraving_remarks.hpp"
#include "sketch/writer/movement_pieces.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ondrel::sketch {

struct TabPlan;

// One part of a song: the staves of its players with their groups, lyrics and tablature.
struct PartText {
    Song song;                   // the whole song the part is taken from
    std::vector<Track> players;  // in song order
    std::vector<TrackGroup> groups;
    bool web = false;
    int staffSize = 20;
    std::optional<std::string> documentName;
    EngravingSettings::Remarks remarks = EngravingSettings::Remarks::foot;
    bool editionNote = false;

    // The whole text in the single layout: one score.
    std::string text() const;
    // The text of a print part of a song split into movements: one score per movement.
    std::string movementText(const std::vector<MovementSplit::Piece>& pieces,
                             const std::optional<TrackGroup>& group) const;

    std::vector<std::string> preambleLines() const;
    // Each player's variable, lyrics and tablature; the lyrics of each player are noted.
    void variableLines(std::vector<std::string>& lines, std::map<std::string, std::vector<Lyrics>>& lyrics,
                       bool remarkMarks, bool web, const TabPlan& tabPlan) const;
    std::vector<std::string> scoreLines(const std::map<std::string, std::vector<Lyrics>>& lyrics, int nameMode,
                                        const TabPlan& tabPlan) const;
    std::vector<std::string> webPageLines(int nameMode) const;
};

// The lines of one player's staff at a depth, with its lyrics and tablature staff.
std::vector<std::string> staffLines(const Track& track, const std::vector<Lyrics>& lyrics, int depth, int nameMode,
                                    const TabPlan& tabPlan);

// The print part holding the track at an index; none for an index out of range or a chords
// or figures track.
std::optional<std::string> engravingText(std::int64_t forTrack, const Song& song,
                                         const std::optional<std::string>& documentName,
                                         EngravingSettings::Remarks remarks, bool editionNote);
// The web part of the named tracks; none when none of them is a notes or drums track.
std::optional<std::string> webPartText(const Song& song, const std::vector<std::string>& tracks, bool isGroup,
                                       int staffSize, EngravingSettings::Remarks remarks);

// Whether the track prints a staff of its own in a part (note and drum tracks do).
bool printsStaff(const Track& track);

} // namespace ondrel::sketch
