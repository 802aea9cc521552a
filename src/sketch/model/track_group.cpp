#include "sketch/model/track_group.hpp"

#include "sketch/values/model_error.hpp"

#include <algorithm>
#include <limits>
#include <map>
#include <set>

namespace ondrel::sketch {

std::string rawValue(TrackGroupKind kind) {
    switch (kind) {
    case TrackGroupKind::pianoStaff: return "pianoStaff";
    case TrackGroupKind::choirStaff: return "choirStaff";
    case TrackGroupKind::staffGroup: return "staffGroup";
    }
    return "staffGroup";
}

std::string contextName(TrackGroupKind kind) {
    switch (kind) {
    case TrackGroupKind::pianoStaff: return "PianoStaff";
    case TrackGroupKind::choirStaff: return "ChoirStaff";
    case TrackGroupKind::staffGroup: return "StaffGroup";
    }
    return "StaffGroup";
}

template <>
std::vector<TrackGroupKind> allCases<TrackGroupKind>() {
    return {TrackGroupKind::pianoStaff, TrackGroupKind::choirStaff, TrackGroupKind::staffGroup};
}

template <>
std::optional<TrackGroupKind> fromRawValue<TrackGroupKind>(std::string_view text) {
    for (auto kind : allCases<TrackGroupKind>()) {
        if (rawValue(kind) == text) {
            return kind;
        }
    }
    return std::nullopt;
}

std::string TrackGroup::title() const {
    if (name) {
        return *name;
    }
    std::string result = contextName(kind) + " of ";
    for (std::size_t i = 0; i < members.size(); ++i) {
        result += (i > 0 ? ", " : "") + members[i];
    }
    return result;
}

namespace {

std::map<std::string, std::int64_t, std::less<>> firstPositions(const std::vector<Track>& tracks) {
    std::map<std::string, std::int64_t, std::less<>> positions;
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        positions.emplace(tracks[i].variableName, static_cast<std::int64_t>(i));
    }
    return positions;
}

} // namespace

std::vector<TrackGroup> orderGroupsByTracks(const std::vector<TrackGroup>& groups, const std::vector<Track>& tracks) {
    if (groups.size() < 2) {
        return groups;
    }
    const auto positions = firstPositions(tracks);
    struct Keyed {
        std::int64_t first;
        std::size_t members;
        const TrackGroup* group;
    };
    std::vector<Keyed> keyed;
    for (const auto& group : groups) {
        std::int64_t first = std::numeric_limits<std::int64_t>::max();
        for (const auto& member : group.members) {
            if (auto found = positions.find(member); found != positions.end()) {
                first = std::min(first, found->second);
            }
        }
        keyed.push_back(Keyed{first, group.members.size(), &group});
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.first != b.first) {
            return a.first < b.first;
        }
        return a.members > b.members;
    });
    std::vector<TrackGroup> result;
    for (const auto& k : keyed) {
        result.push_back(*k.group);
    }
    return result;
}

void validateGroups(const std::vector<TrackGroup>& groups, const std::vector<Track>& tracks) {
    std::set<std::string, std::less<>> voiceNames;
    for (const auto& track : tracks) {
        if (track.isVoice) {
            voiceNames.insert(track.variableName);
        }
    }
    const auto positions = firstPositions(tracks);
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const TrackGroup& group = groups[g];
        auto fail = [&group](const std::string& reason) {
            throw ModelError::invalidGroup(group.title() + ": " + reason);
        };
        const auto staves = std::count_if(group.members.begin(), group.members.end(),
                                          [&](const std::string& m) { return voiceNames.count(m) == 0; });
        if (staves < 2) {
            fail("a group needs two or more tracks");
        }
        if (group.kind == TrackGroupKind::pianoStaff && staves > TrackGroup::pianoStaffSizes().upperBound) {
            fail("a PianoStaff holds two to four tracks");
        }
        std::vector<std::int64_t> memberPositions;
        for (const auto& member : group.members) {
            auto found = positions.find(member);
            if (found == positions.end()) {
                fail("there is no track " + member);
            }
            const Track& track = tracks[static_cast<std::size_t>(found->second)];
            if (track.kind == TrackKind::chords) {
                fail("a chords track cannot be in a group; groups hold staves");
            }
            if (track.kind == TrackKind::drums && group.kind == TrackGroupKind::pianoStaff) {
                fail("a drums track cannot be in a PianoStaff");
            }
            memberPositions.push_back(found->second);
        }
        for (std::size_t i = 1; i < memberPositions.size(); ++i) {
            if (memberPositions[i] != memberPositions.front() + static_cast<std::int64_t>(i)) {
                fail("its tracks must be next to each other, in track order");
            }
        }
        if (!memberPositions.empty()) {
            const auto first = static_cast<std::size_t>(memberPositions.front());
            const auto after = static_cast<std::size_t>(memberPositions.back()) + 1;
            if (tracks[first].isVoice || (after < tracks.size() && tracks[after].isVoice)) {
                fail("a staff's voice tracks are in its groups with it");
            }
        }
        for (std::size_t e = 0; e < g; ++e) {
            const TrackGroup& earlier = groups[e];
            auto holds = [&earlier](const std::string& name) {
                return std::find(earlier.members.begin(), earlier.members.end(), name) != earlier.members.end();
            };
            auto shared = std::find_if(group.members.begin(), group.members.end(), holds);
            if (shared == group.members.end()) {
                continue;
            }
            if (!std::all_of(group.members.begin(), group.members.end(), holds)) {
                fail("track " + *shared + " is already in a group (" + earlier.title() +
                     "), and neither group lies inside the other");
            }
            if (earlier.kind == TrackGroupKind::pianoStaff) {
                fail("a PianoStaff holds staves and no group");
            }
        }
    }
}

std::int64_t groupNestingDepth(const std::vector<TrackGroup>& groups) {
    std::map<std::string, std::int64_t> counts;
    std::int64_t deepest = 0;
    for (const auto& group : groups) {
        for (const auto& member : group.members) {
            deepest = std::max(deepest, ++counts[member]);
        }
    }
    return deepest;
}

} // namespace ondrel::sketch
