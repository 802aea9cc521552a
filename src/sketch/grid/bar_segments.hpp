#pragma once

// A bar's main events read as timed stretches, for sampling a bar that fits
// no grid onto one.

#include "sketch/model/bar.hpp"
#include "sketch/model/event.hpp"
#include "sketch/model/event_editorial.hpp"
#include "sketch/values/fraction.hpp"
#include "sketch/values/track_kind.hpp"
#include "sketch/model/step_content.hpp"

#include <optional>
#include <string>
#include <vector>

namespace ondrel::sketch {

// One timed stretch of a bar: tied events of the same kind joined.
struct BarSegment {
    Fraction start;
    Fraction end;
    StepContent content;
    bool tied = false;
    std::optional<Event::Kind> kind;
    std::vector<std::string> marks;
    std::optional<GraceGroup> grace;
    EventEditorial editorial;
    std::vector<std::string> commands;

    bool operator==(const BarSegment&) const = default;
};

struct BarSegments {
    // Events without a written duration before the first timed event.
    std::vector<Event> leading;
    std::vector<BarSegment> segments;
    bool operator==(const BarSegments&) const = default;
};

// The bar's main events as stretches; a bar that begins tied starts with a
// stretch that holds.
BarSegments segments(const Bar& bar, TrackKind kind, bool tiedIn);

} // namespace ondrel::sketch
