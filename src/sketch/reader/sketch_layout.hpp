#pragma once

// The song builder's classification of the top-level items of a parsed sketch, and what the
// builder hands on to the source map.

#include "sketch/model/song.hpp"
#include "sketch/values/track_kind.hpp"
#include "sketch/plan/extraction.hpp"
#include "sketch/plan/score_plan.hpp"
#include "sketch/reader/build_context.hpp"
#include "sketch/reader/read_options.hpp"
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
    ScorePlan plan;               // the reading of the \score block
    std::map<std::string, LyricsSource> lyricsSources;

    // Lays the file out and checks it: the top-level order, the commands inside the \score
    // block, the score against the tracks, the lyrics and the brackets, and the unknown items
    // left. Only appends findings; the layout is always given.
    static SketchLayout read(const VdFile& file, BuildContext& context);
    // The roles, sources, plan and lyrics of the file's items, without any check.
    static SketchLayout classify(const VdFile& file);
    // The kept comments from item `index` up to the next item.
    static std::vector<DialectComment> comments(std::size_t index, const std::vector<VdTopLevelItem>& items,
                                                const std::vector<DialectComment>& comments);

    // The checks of the score plan against the tracks, the lyrics and the brackets.
    void checkScore(BuildContext& context) const;
    // One error finding "Line <L>: <text>" at the position, with code groupShape.
    static void reportLine(const std::string& text, VdPosition at, BuildContext& context);

    // Where the last track variable of that name is assigned, else the lyrics variable of
    // that name.
    std::optional<IntRange> variableRange(const std::string& name, const SpanIndex& spans) const;
    // Where the last phrase variable of that name is assigned.
    std::optional<IntRange> phraseRange(const std::string& name, const SpanIndex& spans) const;
};

// What the song build answers that the source map is built from.
struct BuildOutput {
    std::optional<Song> song;          // none when the sketch cannot be read
    std::optional<SongHeader> header;  // no title and no extras when the sketch has no header
    std::optional<Form> form;
    std::map<std::int64_t, Key> writtenKeys;             // by section index
    std::map<std::string, TrackMetadata> trackMetadata;  // by track variable
    ConversionNotes conversion;
    SketchLayout layout;
    std::unordered_map<std::int64_t, SkeletonExtractor::Result> extractions;  // by item index
    std::set<std::int64_t> built;  // item indices whose variables went into the song
    std::vector<Phrase> phraseModels;                             // in layout order
    std::map<std::string, std::vector<std::string>> liftedVoices;  // staff variable -> voice tracks
};

} // namespace ondrel::sketch
