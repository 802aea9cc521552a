#pragma once

#include "sketch/model/song.hpp"
#include "sketch/reader/parse_result.hpp"
#include "sketch/writer/engraving_remarks.hpp"

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace ondrel::sketch {

// The song without the named tracks, their lyrics, and groups left with fewer than two
// members; throws ModelError when what remains is not a consistent song.
Song removingTracks(const Song& song, const std::set<std::string>& names);

// One part a published score offers: a group of staves or one staff with its voices.
struct PublishRow {
    std::string title;
    std::vector<std::string> tracks;
    bool isGroup = false;

    // The track names joined with ",".
    std::string id() const;

    static std::vector<PublishRow> candidateRows(const Song& song);
    // The rows of the song left after leaving tracks out; empty when it cannot be reduced,
    // or when a single row would only repeat the whole score.
    static std::vector<PublishRow> rows(const Song& song, const std::set<std::string>& leavingOut);

    bool operator==(const PublishRow&) const = default;
};

// One web part of a published score: the reduced song and its row.
struct WebPart {
    Song song;
    PublishRow row;

    static std::vector<WebPart> parts(const ParseResult& result, const std::set<std::string>& leavingOut);
    // The part's web engraving input; empty when the row has no notes or drums track.
    std::string text(int staffSize) const;

    bool operator==(const WebPart&) const = default;
};

// The engraver's input of the whole published score, for the PDF or the web.
std::optional<std::string> publishingSource(const ParseResult& result, bool web,
                                            const std::set<std::string>& leavingOut, int staffSize,
                                            EngravingSettings::Remarks remarks, bool editionNote);

} // namespace ondrel::sketch

template <>
struct std::hash<ondrel::sketch::PublishRow> {
    std::size_t operator()(const ondrel::sketch::PublishRow& row) const noexcept;
};
