#pragma once

#include "sketch/values/track_kind.hpp"
#include "sketch/model/voice_directions.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ondrel::sketch {

class Track;
struct Song;

// The lines of one track variable: optionally its "% sketch:" line, the opening
// line with the kind's input mode, the bars laid out along the form (four to a
// line, a new line at every section start, runs of empty bars as multi-bar
// rests, phrase uses and unfolds as references unless expanded) and the closing
// brace. voiceDirections is the song's inferred direction table when the caller
// has it; it is computed when needed otherwise.
std::vector<std::string> trackMusicLines(const Track& track, const Song& song, bool withSketchLine, bool expandPhrases,
                                         const std::optional<std::string>& nameOverride, bool writeClefs,
                                         bool withRemarks, bool withVoiceDirections,
                                         const SongDirectionMap* voiceDirections = nullptr);

// The line opening a track or phrase variable of the kind: "{" or the kind's input
// mode ("\\chordmode {", ...).
std::string musicOpener(TrackKind kind);

// The text of one bar of a track, its opening clef first; none for a track
// index or bar number the song does not have.
std::optional<std::string> barText(const Song& song, std::int64_t track, std::int64_t bar);
// The texts of a track's bars for every bar number of the sections ("" where
// the track lacks the bar); none for a track index the song does not have.
std::optional<std::vector<std::string>> barTexts(const Song& song, std::int64_t track);
// Every bar number inside a section's bar range, ascending, each once.
std::vector<std::int64_t> sectionBarNumbers(const Song& song);

} // namespace ondrel::sketch
