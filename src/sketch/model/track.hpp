#pragma once

#include "sketch/model/bar.hpp"
#include "sketch/model/closed_range.hpp"
#include "sketch/values/enum_text.hpp"
#include "sketch/model/phrase.hpp"
#include "sketch/model/phrase_index.hpp"
#include "sketch/values/track_kind.hpp"
#include "sketch/pitch/pitch.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ondrel::sketch {

// What the notes of a notes track follow when the harmony changes
// (Track::Follows).
enum class TrackFollows { scale, chord, bass, pitch };

std::string rawValue(TrackFollows follows);
template <>
std::optional<TrackFollows> fromRawValue<TrackFollows>(std::string_view text);
template <>
std::vector<TrackFollows> allCases<TrackFollows>();

// The settings of one track.
struct TrackMetadata {
    std::optional<std::string> name;
    std::optional<std::string> sound;
    std::optional<ClosedRange<Pitch>> range;
    std::optional<Pitch> transposition;
    std::optional<TrackFollows> follows;

    bool operator==(const TrackMetadata&) const = default;
};

// One variable of the sketch: a staff's music, or an extra voice on the staff
// before it.
class Track {
public:
    using Kind = TrackKind;
    using Follows = TrackFollows;

    std::string variableName;
    Kind kind = Kind::notes;
    bool isVoice = false;
    TrackMetadata metadata;
    SharedVector<Bar> bars;

    Track() = default;
    // The fields as given (items normalised), unchecked.
    Track(std::string variableName, Kind kind, bool isVoice = false, TrackMetadata metadata = {},
          SharedVector<Bar> bars = {}, std::vector<TrackItem> items = {});
    // Checks the name and the settings; throws ModelError::invalidTrackName or
    // ModelError::invalidTrackSetting.
    static Track make(std::string variableName, Kind kind, bool isVoice = false, TrackMetadata metadata = {},
                      SharedVector<Bar> bars = {}, std::vector<TrackItem> items = {});

    // How the bars are laid out; always stored in normal form.
    const std::vector<TrackItem>& items() const { return items_; }
    void setItems(const std::vector<TrackItem>& items) { items_ = normalizeTrackItems(items); }

    void validateSettings() const;
    std::string displayName() const;
    std::string shortName() const;
    int unmarkedLevel() const;
    // The velocity of the track's music before any dynamic mark.
    int unmarkedVelocity() const { return unmarkedLevel(); }
    std::optional<Follows> effectiveFollows() const;
    std::optional<std::string> initialClef() const;
    std::optional<Bar> bar(std::int64_t number) const;

    // Phrase layout lookups.
    std::vector<PhraseIndex::ItemRange> itemRanges() const;
    // The first range of a use or unfold that holds the bar.
    std::optional<PhraseIndex::ItemRange> itemRange(std::int64_t containingBar) const;
    std::vector<PlacedUse> placedUses() const;
    std::vector<std::string> usedPhraseNames() const;

    bool operator==(const Track&) const = default;

private:
    std::vector<TrackItem> items_;
};

std::string trackDisplayName(const std::optional<std::string>& name, const std::string& variable);
std::optional<TrackFollows> defaultFollows(TrackKind kind, const std::optional<std::string>& sound);
// Each voice track takes its staff track's settings, named as the staff.
SharedVector<Track> syncVoiceTrackMetadata(SharedVector<Track> tracks);

} // namespace ondrel::sketch
