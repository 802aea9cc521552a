#pragma once

// A stream of units laid into consecutive bars of one length.

#include "sketch/grid/grid_error.hpp"
#include "sketch/model/event.hpp"
#include "sketch/values/fraction.hpp"
#include "sketch/values/track_kind.hpp"
#include "sketch/model/tuplet.hpp"
#include "sketch/rebar/stream_unit.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace ondrel::sketch {

struct RebarCut {
    // Commands to place: a position and the command texts to attach there.
    using Placement = std::pair<Fraction, std::vector<std::string>>;

    std::vector<std::vector<Event>> bars;
    Fraction padding;
    std::int64_t notesSplit = 0;
    std::int64_t chordsStruck = 0;
    std::vector<std::vector<TupletRun>> runs;
    std::vector<std::int64_t> splitsByBar;
    std::vector<std::int64_t> struckByBar;
    bool tieDropped = false;
    std::vector<std::vector<std::string>> trailingCommands;

    // Lays the units (positions from the first new bar's start) into bars of
    // barLength, reaching at least atLeast; gaps and the end are filled with
    // rests (spacers for a chords track). A tuplet run that cannot be laid is
    // refused with runRefusal of its start; the other refusals are replacements.
    static RebarCut lay(std::vector<StreamUnit> units, const std::vector<Event>& trailing, const Fraction& barLength,
                        const Fraction& atLeast, TrackKind kind, bool keepsFinalTie,
                        const std::vector<Placement>& commands,
                        const std::function<GridError(const Fraction&)>& runRefusal);

    bool operator==(const RebarCut&) const = default;
};

} // namespace ondrel::sketch
