#pragma once

// What a harmonic following re-rendered, and the sentences made from it.

#include "sketch/model/track.hpp"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace ondrel::sketch {

struct FollowReport {
    struct Followed {
        std::string variableName;
        std::string name;
        Track::Follows binding = Track::Follows::scale;
        std::int64_t moved = 0;
        bool operator==(const Followed&) const = default;
    };
    struct LeftBar {
        std::string track;
        std::int64_t bar = 0;
        bool operator==(const LeftBar&) const = default;
    };
    struct RenderedPhrase {
        std::string name;
        bool transposedUses = false;
        bool operator==(const RenderedPhrase&) const = default;
    };

    std::string heading;
    std::vector<Followed> followed;
    std::int64_t notesMoved = 0;
    std::int64_t keptAtOffset = 0;
    std::int64_t unplaced = 0;
    std::vector<LeftBar> leftAsWritten;
    std::vector<RenderedPhrase> phrases;

    static const FollowReport& empty();

    bool isEmpty() const;
    std::string summary() const;
    std::optional<std::string> phraseSentence() const;
    std::string text() const;
    std::string bindingSentence(const std::vector<std::string>& variableNames) const;

    bool operator==(const FollowReport&) const = default;
};

// Which tracks' bindings a grid window has already explained.
struct FollowIntroductions {
    std::set<std::string> introduced;

    std::string notice(const FollowReport& report, const std::vector<std::string>& adding);

    bool operator==(const FollowIntroductions&) const = default;
};

// "Scale", "Chord", "Bass", "Pitch".
std::string title(Track::Follows follows);

// No names: empty; one: itself; more: "A, B and C".
std::string englishList(const std::vector<std::string>& names);

} // namespace ondrel::sketch
