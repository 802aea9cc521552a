#pragma once

#include "sketch/values/fraction.hpp"
#include "sketch/model/meter.hpp"

#include <cstdint>
#include <optional>

namespace ondrel::sketch {

// The beat of a meter and how many beats fill a bar.
struct MeterBeat {
    Fraction beat;
    std::int64_t beatsPerBar = 4;

    bool operator==(const MeterBeat&) const = default;
};

// A quarter and four beats without a meter; a dotted beat for compound meters
// (6/8, 9/8, 12/8 ...), else one beat per denominator unit.
MeterBeat meterBeat(const std::optional<Meter>& meter);

} // namespace ondrel::sketch
