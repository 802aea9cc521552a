#pragma once

#include "sketch/values/tab_tuning.hpp"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace ondrel::sketch {

class Track;
struct Song;

// The tuning of a notes track's instrument; none for other kinds or an
// instrument without one.
std::optional<TabTuning> tabTuning(const Track& track);

// The tracks that get a tablature staff under their own staff, with the
// variable that feeds it.
struct TabPlan {
    struct Entry {
        TabTuning tuning;
        std::string variable;

        bool operator==(const Entry&) const = default;
    };

    // By track variable name.
    std::map<std::string, Entry> entries;

    TabPlan() = default;
    // Plays every playable guitar or bass track alone on its staff and outside a
    // piano staff; only the named tracks when a set is given.
    TabPlan(const Song& song, const std::optional<std::set<std::string>>& tracks);

    static TabPlan none() { return TabPlan(); }

    // The score line of the track's tablature staff; none without an entry.
    std::optional<std::string> staffLine(const Track& track) const;
    // The tablature variable of the track; empty without an entry.
    std::vector<std::string> variableLines(const Track& track, const Song& song) const;

    bool operator==(const TabPlan&) const = default;
};

} // namespace ondrel::sketch
