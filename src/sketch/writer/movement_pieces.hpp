#pragma once

#include "sketch/model/movements.hpp"
#include "sketch/model/song.hpp"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace ondrel::sketch {

struct WebRows;

// A lyrics variable: "verse = \lyricmode {" + body + "}", split at its line feeds.
std::vector<std::string> lyricsLines(const std::string& variable, const std::string& body);

// The song with only the named tracks, their groups and lyrics, and no phrases; none when
// no track is kept or the result is not a consistent song.
std::optional<Song> keepingTracks(const Song& song, const std::set<std::string>& names);
// The song with every track, lyrics and group member name followed by the suffix (unnamed
// tracks keep the display name of their old variable), and no phrases; none when a new
// name is unusable or the result is not a consistent song.
std::optional<Song> suffixingVariableNames(const Song& song, const std::string& suffix);

// A song cut into movements, each written as a score of its own.
struct MovementSplit {
    struct Piece {
        Movement movement;
        Song song;          // the movement alone, every variable name suffixed
        std::string suffix; // "Movement" and the number in words

        // The form block of the piece's song, its variable carrying the suffix.
        std::vector<std::string> formLines(const std::optional<WebRows>& rows) const;
        // The movement's own \header inside its score: piece label and header fields.
        std::vector<std::string> headerLines() const;
        // A score block of the piece's song with the form references suffixed and the
        // movement's header before its closing brace.
        std::vector<std::string> scoreLines(const std::vector<std::string>& lines) const;

        bool operator==(const Piece&) const = default;
    };

    // The pieces of a song whose form restarts the bar numbers, optionally only the
    // movements that print one of the kept tracks; none when the song does not split.
    static std::optional<std::vector<Piece>> pieces(const Song& song,
                                                    const std::optional<std::set<std::string>>& keeping);
    // The forms, variables and scores of every movement, as one text without a final line
    // feed; none when the song does not split.
    static std::optional<std::string> movementText(const Song& song, bool chordExceptions);
};

} // namespace ondrel::sketch
