#pragma once

#include "sketch/model/form.hpp"
#include "sketch/model/phrase.hpp"
#include "sketch/model/phrase_index.hpp"
#include "sketch/model/track.hpp"
#include "sketch/model/track_group.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ondrel::sketch {

struct HeaderExtra {
    std::string name;
    std::string value;

    bool operator==(const HeaderExtra&) const = default;
};

struct SongHeader {
    std::optional<std::string> title;
    std::vector<HeaderExtra> extras;

    bool operator==(const SongHeader&) const = default;
};

// A \paper or \layout block held as plain text.
struct KeptBlock {
    enum class Anchor { afterHeader, beforeScore };

    Anchor anchor = Anchor::afterHeader;
    std::string text;

    // "paper" when the text begins with \paper, else "layout".
    std::string blockName() const;
    // Whether a kept \paper block assigns the variable at its top level.
    bool setsPaperVariable(const std::string& name) const;

    bool operator==(const KeptBlock&) const = default;
};

struct Lyrics {
    std::string variableName;
    std::string body;
    std::string track;

    bool operator==(const Lyrics&) const = default;
};

// The whole document model of one sketch. Made memberwise it checks nothing;
// make() normalises and validates.
struct Song {
    SongHeader header;
    Form form;
    std::vector<Track> tracks;
    std::vector<TrackGroup> groups;
    std::vector<Lyrics> lyrics;
    std::vector<Phrase> phrases;
    std::vector<KeptBlock> keptBlocks;

    // Voice tracks take their staff's settings, groups go into canonical order,
    // then the song is validated; throws the first ModelError.
    static Song make(SongHeader header, Form form, std::vector<Track> tracks, std::vector<TrackGroup> groups,
                     std::vector<Lyrics> lyrics, std::vector<Phrase> phrases, std::vector<KeptBlock> keptBlocks);

    static constexpr std::int64_t maxStaves() { return 32; }

    // The complete consistency check: throws the first ModelError found.
    void validate() const;
    // Adds a track at the end under the track-list rules.
    void appendTrack(const Track& track);

    // Staves.
    std::vector<std::vector<std::int64_t>> staves() const;
    std::int64_t staffIndex(std::int64_t track) const;
    std::vector<std::int64_t> staffMembers(std::int64_t track) const;

    std::vector<Lyrics> lyricsForTrack(const std::string& trackName) const;
    // The tempo to show for a printed bar: the section's tempo as written, or a quarter-note
    // tempo rounded from the ramp it lies in; none for a bar that is never played.
    std::optional<Tempo> tempo(std::int64_t atBar) const;

    // Groups.
    std::optional<TrackGroup> group(const std::string& containingTrack) const;
    std::optional<TrackGroup> trackGroup(const std::string& containing) const;
    std::vector<TrackGroup> trackGroups(const std::string& containing) const;
    std::vector<std::int64_t> enclosingGroups(std::int64_t group) const;
    std::int64_t groupDepth(std::int64_t group) const;
    std::optional<std::int64_t> parentGroup(std::int64_t group) const;

    // Phrases.
    std::optional<Phrase> phrase(const std::string& named) const;
    std::vector<PhraseIndex::Use> uses(const std::string& ofPhrase) const;
    std::int64_t useCount(const std::string& ofPhrase) const;
    void validatePhrases() const;
    void checkUse(const PhraseUse& use, std::int64_t at, const Track& in, const std::vector<BarRange>& barRanges) const;

    bool operator==(const Song&) const = default;
};

std::vector<std::vector<std::int64_t>> staves(const std::vector<Track>& tracks);
std::int64_t staffCount(const std::vector<Track>& tracks);
// The text when it holds a character that is not white space, else the fallback.
std::string nonBlank(const std::optional<std::string>& text, const std::string& fallback);
// Appends every bars range of a skeleton, in written order.
void skeletonBarRanges(const std::vector<SkeletonItem>& skeleton, std::vector<BarRange>& into);

} // namespace ondrel::sketch
