#pragma once

#include "sketch/model/closed_range.hpp"
#include "sketch/values/enum_text.hpp"
#include "sketch/model/track.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ondrel::sketch {

// Which bracket a track group is (TrackGroup::Kind).
enum class TrackGroupKind { pianoStaff, choirStaff, staffGroup };

std::string rawValue(TrackGroupKind kind);
std::string contextName(TrackGroupKind kind);
template <>
std::optional<TrackGroupKind> fromRawValue<TrackGroupKind>(std::string_view text);
template <>
std::vector<TrackGroupKind> allCases<TrackGroupKind>();

// A bracket joining adjacent staves: a piano staff, a choir staff or a staff group.
struct TrackGroup {
    using Kind = TrackGroupKind;

    Kind kind = Kind::staffGroup;
    std::optional<std::string> name;
    std::vector<std::string> members;

    // The number of staves a piano staff may hold.
    static BarRange pianoStaffSizes() { return BarRange{2, 4}; }

    std::string title() const;

    bool operator==(const TrackGroup&) const = default;
};

// The groups in canonical order: by first member track, enclosing groups first.
std::vector<TrackGroup> orderGroupsByTracks(const std::vector<TrackGroup>& groups, const std::vector<Track>& tracks);
// Throws ModelError::invalidGroup at the first broken rule.
void validateGroups(const std::vector<TrackGroup>& groups, const std::vector<Track>& tracks);
std::int64_t groupNestingDepth(const std::vector<TrackGroup>& groups);

} // namespace ondrel::sketch
