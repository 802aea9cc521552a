#pragma once

// One typed bar measured against the length its place in the form asks for.

#include "sketch/values/fraction.hpp"
#include "sketch/model/meter.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace ondrel::sketch {

struct BarDraftLength {
    std::int64_t bar = 1;
    Fraction reached;
    Fraction expected;
    std::optional<Meter> meter;

    bool fits() const { return reached == expected; }
    // A length written over the meter's denominator where it divides it: 3/4
    // in a 6/8 bar reads 6/8.
    std::string lengthText(const Fraction& length) const;
    // "Bar 3 holds 5/8 of 3/4."
    std::string message() const;

    bool operator==(const BarDraftLength&) const = default;
};

} // namespace ondrel::sketch
