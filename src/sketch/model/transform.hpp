#pragma once

// The step-range transforms: what a selection of steps is, which transform
// applies to it, the record of what the transform did, and the advice that
// says why a transform is not offered for a selection.

#include "sketch/model/closed_range.hpp"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace ondrel::sketch {

// A run of steps across bars of one track: the first step applies only in
// the first bar, the last step only in the last bar.
struct StepRange {
    std::int64_t firstBar = 1;
    std::int64_t firstStep = 0;
    std::int64_t lastBar = 1;
    std::int64_t lastStep = 0;

    // A last step that runs to the end of the last bar.
    static constexpr std::int64_t endOfBar() { return std::numeric_limits<std::int64_t>::max(); }
    // The whole bars of a range.
    static StepRange fromBars(const BarRange& bars) { return {bars.lowerBound, 0, bars.upperBound, endOfBar()}; }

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

    // The menu title, and the title of the transform's family.
    std::string title() const;
    std::string familyTitle() const;
    // A transpose by a non-zero whole number of octaves.
    bool isOctaveMove() const;

    // The offered lists, in menu order.
    static const std::vector<Transform>& transposes();
    static const std::vector<Transform>& sequences();
    static const std::vector<Transform>& all();

    bool operator==(const Transform&) const = default;
};

// What a transform did, with the sentence that says so.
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

    std::string summary() const;
    // The words for the steps the report covers.
    std::string stepText() const;

    bool operator==(const TransformReport&) const = default;
};

// Where a sequence of a selection would be written, or why it cannot be.
class SequenceTarget {
public:
    struct Ready {
        BarRange source;
        BarRange target;
        bool replacesMusic = false;
        bool operator==(const Ready&) const = default;
    };
    struct Refused {
        std::string reason;
        bool operator==(const Refused&) const = default;
    };

    std::variant<Ready, Refused> value;

    static SequenceTarget ready(BarRange source, BarRange target, bool replacesMusic) {
        return SequenceTarget{Ready{source, target, replacesMusic}};
    }
    static SequenceTarget refused(std::string reason) { return SequenceTarget{Refused{std::move(reason)}}; }

    std::optional<std::string> reason() const;
    // "Writes bars 1–2 up 2 degrees into bars 3–4, …"; none when refused.
    std::optional<std::string> summary(std::int64_t degrees) const;
    // "→ bars 3–4" (", replaces music"); none when refused.
    std::optional<std::string> targetNote() const;
    // The title followed by the target note; the title alone when refused.
    std::string title(const std::string& after) const;

    bool operator==(const SequenceTarget&) const = default;
};

// Why the transforms are not offered for a selection.
struct TransformAdvice {
    std::optional<std::string> general;
    std::optional<std::string> pitchless;
    std::optional<std::string> noScale;
    std::optional<std::string> octave;
    SequenceTarget sequence = SequenceTarget::refused("");

    // The sentence that refuses the transform, or none when it is offered.
    std::optional<std::string> refusal(const Transform& transform) const;

    bool operator==(const TransformAdvice&) const = default;
};

// "up a semitone", "down 5 quarter tones", …
std::string quarterToneMoveWords(std::int64_t quarterTones);
// The digits behind "+" (also for 0) or "−".
std::string signedNumberText(std::int64_t value);

} // namespace ondrel::sketch

template <>
struct std::hash<ondrel::sketch::StepRange> {
    std::size_t operator()(const ondrel::sketch::StepRange& range) const noexcept;
};
template <>
struct std::hash<ondrel::sketch::Transform> {
    std::size_t operator()(const ondrel::sketch::Transform& transform) const noexcept;
};
