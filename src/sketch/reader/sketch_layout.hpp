#pragma once

// The song builder's classification of the top-level items of a parsed sketch, and what the
// builder hands on to the source map.

#include "sketch/model/track_kind.hpp"
#include "sketch/plan/extraction.hpp"
#include "sketch/syntax/syntax_tree.hpp"
#include "sketch/syntax/token.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace ondrel::sketch {

struct SketchLayout {
    // What one top-level item is.
    enum class Role {
        version, include, language, header, keyModes, form, track, exceptionNames,
        exceptionTable, score, unknown, lyrics, keptBlock, phrase
    };

    // One collected assignment.
    struct Source {
        std::int64_t index = 0;  // its top-level item index
        VdAssignment assignment;
        std::vector<DialectComment> comments;        // kept comments inside the item's span
        std::optional<DialectComment> trackComment;  // a track's "% sketch:" line
        std::optional<TrackKind> kind;               // none for the form
    };

    // A lyrics variable with its item index.
    struct LyricsSource {
        std::int64_t index = 0;
        VdAssignment assignment;
    };

    std::vector<Role> roles;  // one per top-level item, same index
    std::optional<std::vector<VdAssignment>> header;
    std::int64_t headerLine = 1;
    std::optional<std::int64_t> headerIndex;
    std::optional<Source> form;
    std::vector<Source> tracks;   // in track order
    std::vector<Source> phrases;  // in file order
    std::map<std::string, LyricsSource> lyricsSources;
};

// What the song build answers that the source map is built from.
struct BuildOutput {
    SketchLayout layout;
    std::unordered_map<std::int64_t, SkeletonExtractor::Result> extractions;  // by item index
    std::set<std::int64_t> built;  // item indices whose variables went into the song
};

} // namespace ondrel::sketch
