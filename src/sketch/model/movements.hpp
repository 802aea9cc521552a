#pragma once

#include "sketch/model/closed_range.hpp"
#include "sketch/model/song.hpp"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace ondrel::sketch {

// One movement of a song that the form divides into movements.
struct Movement {
    std::int64_t number = 1;
    std::optional<std::string> label;
    BarRange bars;
    ClosedRange<std::int64_t> sections;
    bool pageBreakBefore = false;
    bool opensWithPickup = false;
    std::vector<HeaderExtra> headerFields;
    std::vector<std::string> printedTracks;

    bool operator==(const Movement&) const = default;
};

// The bars at which a movement may start: every bar of a top-level bars item, and the
// first written bar of a top-level repeat, alternative or volta.
std::set<std::int64_t> movementStartCandidates(const Form& form);
// The first bars of movements 2 ... n, in section order.
std::vector<std::int64_t> movementStarts(const Form& form);

bool hasMovements(const Song& song);
// The movements in start order; one covering the whole song when the form marks none.
std::vector<Movement> movements(const Song& song);
// The header fields that belong to the whole work.
std::vector<HeaderExtra> sharedHeaderFields(const Song& song);

} // namespace ondrel::sketch

template <> struct std::hash<ondrel::sketch::Movement> {
    std::size_t operator()(const ondrel::sketch::Movement& movement) const noexcept;
};
