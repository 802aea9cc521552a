#pragma once

#include "sketch/model/phrase.hpp"
#include "sketch/model/phrase_index.hpp"
#include "sketch/model/song.hpp"
#include "sketch/values/track_kind.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ondrel::sketch {

// The shift of a phrase use in words: "up 1½ semitones"; none for no shift.
std::optional<std::string> shiftText(int quarterTones);

// One phrase as listed: name, kind, bar count and use count.
struct PhraseSummary {
    std::string name;
    TrackKind kind = TrackKind::notes;
    std::int64_t bars = 0;
    std::int64_t uses = 0;

    const std::string& id() const { return name; }
    // "3 bars · 2 uses", "1 bar · not used".
    std::string detail() const;
    // The name, " · " and the detail.
    std::string title() const;
    bool operator==(const PhraseSummary&) const = default;
};

// The phrase names an item uses: none for literal bars, the phrase of a use, and the
// phrases of an unfold's body uses in body order, repeats included.
std::vector<std::string> sharedPhraseNames(const TrackItem& item);
// The count of an unfold; 1 for literal bars and a use.
std::int64_t passes(const TrackItem& item);

// The label of a bar inside a phrase use or an unfold.
std::string useLabelText(const TrackItem& item, const std::optional<PlacedUse>& use, std::int64_t useCount,
                         std::optional<std::int64_t> ordinal, bool isSource);
// The advice for a whole item; none for literal bars.
std::optional<std::string> itemAdviceText(const TrackItem& item, std::int64_t first, std::int64_t last, bool isSource);

// The label of bar `bar` of track `track`, worked out from the song; none for
// a bar that no use or repeat covers and for a track that is not there.
std::optional<std::string> useLabel(const Song& song, std::int64_t track, std::int64_t bar);
// The advice for item `item` of track `track`; none for literal bars and for
// a track or item that is not there.
std::optional<std::string> itemAdvice(const Song& song, std::int64_t track, std::int64_t item);

} // namespace ondrel::sketch
