#pragma once

#include "sketch/pitch/scale.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace ondrel::sketch {

// Which of the twelve keys of a keyboard octave plays which slot of a scale mask.
struct KeyAssignment {
    using Assignment = Scale::Assignment; // slot offset (0-23) -> key (0-11)

    struct Key {
        std::uint32_t mask = 0;
        std::int64_t root = 0;
        bool operator==(const Key&) const = default;
    };
    struct Result {
        std::optional<Assignment> assignment;
        bool operator==(const Result&) const = default;
    };

    static constexpr std::size_t memoLimit = 16384;

    // The candidate keys of a pitch-class slot: one for an even slot, two (upper first)
    // for an odd one.
    static std::vector<std::int64_t> candidates(std::int64_t pitchClassSlot);

    // The key assignment of a mask at a root, from the process-wide memo or computed and
    // stored; none when the slots cannot all get distinct keys. Any thread.
    static std::optional<Assignment> keys(std::uint32_t mask, std::int64_t root);

    // The first candidate some slot of the assignment uses, else the first candidate.
    static std::optional<std::int64_t> firstAssigned(const std::vector<std::int64_t>& candidates,
                                                     const Assignment& assignment);
    // The key the assignment gives a slot offset, else the fallback key when the slot
    // is the fallback slot.
    static std::optional<std::int64_t> assigned(std::int64_t slot, const std::optional<Assignment>& assignment,
                                                std::pair<std::int64_t, std::optional<std::int64_t>> fallback);

    // The number of memo entries (for tests of its bound).
    static std::size_t memoCount();
};

struct Spelling {
    // The letter of the tonic of a seven-degree scale (both forms), chosen to keep the
    // degrees' alterations smallest; ties go to the flatter tonic. None otherwise.
    static std::optional<std::int64_t> rootLetter(std::uint32_t up, std::uint32_t down, std::int64_t root);
};

} // namespace ondrel::sketch
