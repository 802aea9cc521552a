#pragma once

// The step-range transforms: what a selection of steps is, which transform
// applies to it, and the record of what the transform did.

#include "sketch/model/closed_range.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace ondrel::sketch {

struct StepRange {
    std::int64_t firstBar = 1;
    std::int64_t firstStep = 0;
    std::int64_t lastBar = 1;
    std::int64_t lastStep = 0;

    bool operator==(const StepRange&) const = default;
};

class Transform {
public:
    struct Invert { bool operator==(const Invert&) const = default; };
    struct Retrograde { bool operator==(const Retrograde&) const = default; };
    struct Sequence {
        std::int64_t degrees = 0;
        bool operator==(const Sequence&) const = default;
    };
    struct FitToScale { bool operator==(const FitToScale&) const = default; };
    struct Transpose {
        std::int64_t slots = 0;
        bool operator==(const Transpose&) const = default;
    };
    struct RespellFromKey { bool operator==(const RespellFromKey&) const = default; };

    std::variant<Invert, Retrograde, Sequence, FitToScale, Transpose, RespellFromKey> value;

    static Transform invert() { return Transform{Invert{}}; }
    static Transform retrograde() { return Transform{Retrograde{}}; }
    static Transform sequence(std::int64_t degrees) { return Transform{Sequence{degrees}}; }
    static Transform fitToScale() { return Transform{FitToScale{}}; }
    static Transform transpose(std::int64_t slots) { return Transform{Transpose{slots}}; }
    static Transform respellFromKey() { return Transform{RespellFromKey{}}; }

    bool operator==(const Transform&) const = default;
};

struct TransformReport {
    Transform transform;
    std::string track;
    StepRange range;
    bool coversWholeBars = false;
    std::int64_t firstStepNumber = 1;
    std::int64_t lastStepNumber = 0;
    std::int64_t notesMoved = 0;
    std::int64_t notesFitted = 0;
    std::int64_t pitchesRenamed = 0;
    std::optional<std::string> scaleName;
    std::optional<BarRange> source;
    std::optional<BarRange> overwritten;

    bool operator==(const TransformReport&) const = default;
};

} // namespace ondrel::sketch
