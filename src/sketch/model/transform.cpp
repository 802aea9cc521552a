#include "sketch/model/transform.hpp"

#include "sketch/values/bar_range_text.hpp"
#include "sketch/values/hashing.hpp"
#include "sketch/text/integer_math.hpp"

#include <cstdint>

namespace ondrel::sketch {

namespace {

std::string plural(std::uint64_t count, const std::string& one, const std::string& many) {
    return count == 1 ? one : many;
}

} // namespace

std::string Transform::title() const {
    if (const auto* s = std::get_if<Sequence>(&value)) {
        const std::uint64_t size = magnitude(s->degrees);
        return std::string(s->degrees > 0 ? "Up " : "Down ") + std::to_string(size) + " " +
               plural(size, "Degree", "Degrees");
    }
    if (const auto* t = std::get_if<Transpose>(&value)) {
        switch (t->slots) {
        case 1: return "Quarter Tone Up";
        case -1: return "Quarter Tone Down";
        case 2: return "Semitone Up";
        case -2: return "Semitone Down";
        case 24: return "Octave Up";
        case -24: return "Octave Down";
        default: return "Transpose " + std::to_string(t->slots) + " Quarter Tones";
        }
    }
    if (std::holds_alternative<Invert>(value)) return "Invert";
    if (std::holds_alternative<Retrograde>(value)) return "Retrograde";
    if (std::holds_alternative<FitToScale>(value)) return "Fit to Scale";
    return "Respell from Key";
}

std::string Transform::familyTitle() const {
    if (std::holds_alternative<Sequence>(value)) return "Sequence by Degree";
    if (std::holds_alternative<Transpose>(value)) return "Transpose";
    return title();
}

bool Transform::isOctaveMove() const {
    const auto* t = std::get_if<Transpose>(&value);
    return t && t->slots != 0 && t->slots % 24 == 0;
}

const std::vector<Transform>& Transform::transposes() {
    static const std::vector<Transform> list = {transpose(1), transpose(-1), transpose(2),
                                                transpose(-2), transpose(24), transpose(-24)};
    return list;
}

const std::vector<Transform>& Transform::sequences() {
    static const std::vector<Transform> list = [] {
        std::vector<Transform> out;
        for (std::int64_t d = 1; d <= 7; ++d) out.push_back(sequence(d));
        for (std::int64_t d = 1; d <= 7; ++d) out.push_back(sequence(-d));
        return out;
    }();
    return list;
}

const std::vector<Transform>& Transform::all() {
    static const std::vector<Transform> list = [] {
        std::vector<Transform> out = {invert(), retrograde()};
        out.insert(out.end(), sequences().begin(), sequences().end());
        out.push_back(fitToScale());
        out.push_back(respellFromKey());
        out.insert(out.end(), transposes().begin(), transposes().end());
        return out;
    }();
    return list;
}

std::string TransformReport::stepText() const {
    const std::string first = std::to_string(firstStepNumber);
    const std::string last = std::to_string(lastStepNumber);
    if (coversWholeBars) return barRangeText(range.firstBar, range.lastBar) + " of " + track;
    if (range.firstBar == range.lastBar) {
        const std::string steps = firstStepNumber == lastStepNumber ? "step " + first : "steps " + first + "\u2013" + last;
        return steps + " of bar " + std::to_string(range.firstBar) + ", " + track;
    }
    return "bar " + std::to_string(range.firstBar) + " step " + first + " to bar " + std::to_string(range.lastBar) +
           " step " + last + ", " + track;
}

std::string TransformReport::summary() const {
    if (const auto* s = std::get_if<Transform::Sequence>(&transform.value)) {
        const BarRange bars = source.value_or(BarRange{range.firstBar, range.lastBar});
        std::string text = "Sequenced " + barRangeText(bars.lowerBound, bars.upperBound) + " of " + track + " " +
                           signedNumberText(s->degrees);
        if (overwritten) text += " into " + barRangeText(overwritten->lowerBound, overwritten->upperBound);
        return text;
    }
    if (const auto* t = std::get_if<Transform::Transpose>(&transform.value))
        return "Transposed " + stepText() + " " + quarterToneMoveWords(t->slots);
    if (std::holds_alternative<Transform::Invert>(transform.value)) return "Inverted " + stepText();
    if (std::holds_alternative<Transform::Retrograde>(transform.value)) return "Reversed " + stepText();
    if (std::holds_alternative<Transform::FitToScale>(transform.value)) {
        std::string text = "Fitted " + std::to_string(notesFitted) + " " +
                           plural(magnitude(notesFitted), "note", "notes") + " of " + stepText();
        if (scaleName) text += " to " + *scaleName;
        return text;
    }
    return "Respelled " + std::to_string(pitchesRenamed) + " " + plural(magnitude(pitchesRenamed), "pitch", "pitches") +
           " of " + stepText() + " from the key";
}

std::optional<std::string> SequenceTarget::reason() const {
    if (const auto* refused = std::get_if<Refused>(&value)) return refused->reason;
    return std::nullopt;
}

std::optional<std::string> SequenceTarget::summary(std::int64_t degrees) const {
    const auto* ready = std::get_if<Ready>(&value);
    if (!ready) return std::nullopt;
    const std::uint64_t size = magnitude(degrees);
    const bool one = ready->target.lowerBound == ready->target.upperBound;
    std::string text = "Writes " + barRangeText(ready->source.lowerBound, ready->source.upperBound) + " " +
                       (degrees >= 1 ? "up" : "down") + " " + std::to_string(size) + " " +
                       plural(size, "degree", "degrees") + " into " +
                       barRangeText(ready->target.lowerBound, ready->target.upperBound);
    if (ready->replacesMusic) return text + ", overwriting " + (one ? "it" : "them");
    return text + ", which " + (one ? "is" : "are") + " empty";
}

std::optional<std::string> SequenceTarget::targetNote() const {
    const auto* ready = std::get_if<Ready>(&value);
    if (!ready) return std::nullopt;
    std::string note = "\u2192 " + barRangeText(ready->target.lowerBound, ready->target.upperBound);
    if (ready->replacesMusic) note += ", replaces music";
    return note;
}

std::string SequenceTarget::title(const std::string& after) const {
    if (std::optional<std::string> note = targetNote()) return after + " " + *note;
    return after;
}

std::optional<std::string> TransformAdvice::refusal(const Transform& transform) const {
    using T = Transform;
    if (std::holds_alternative<T::Invert>(transform.value)) return general ? general : pitchless;
    if (std::holds_alternative<T::Retrograde>(transform.value)) return general;
    if (std::holds_alternative<T::Sequence>(transform.value)) {
        if (pitchless) return pitchless;
        if (noScale) return noScale;
        return sequence.reason();
    }
    if (std::holds_alternative<T::Transpose>(transform.value)) {
        if (general) return general;
        if (pitchless) return pitchless;
        return transform.isOctaveMove() ? octave : std::nullopt;
    }
    if (general) return general;
    if (pitchless) return pitchless;
    return noScale;
}

std::string quarterToneMoveWords(std::int64_t quarterTones) {
    const std::string direction = quarterTones >= 0 ? "up" : "down";
    const std::uint64_t size = magnitude(quarterTones);
    if (size == 24) return direction + " an octave";
    if (size == 2) return direction + " a semitone";
    if (size == 1) return direction + " a quarter tone";
    return direction + " " + std::to_string(size) + " quarter tones";
}

std::string signedNumberText(std::int64_t value) {
    return (value < 0 ? "\u2212" : "+") + std::to_string(magnitude(value));
}

} // namespace ondrel::sketch

std::size_t std::hash<ondrel::sketch::StepRange>::operator()(const ondrel::sketch::StepRange& range) const noexcept {
    std::size_t seed = 0;
    ondrel::sketch::hashInto(seed, range.firstBar);
    ondrel::sketch::hashInto(seed, range.firstStep);
    ondrel::sketch::hashInto(seed, range.lastBar);
    ondrel::sketch::hashInto(seed, range.lastStep);
    return seed;
}

std::size_t std::hash<ondrel::sketch::Transform>::operator()(const ondrel::sketch::Transform& transform) const noexcept {
    using T = ondrel::sketch::Transform;
    std::size_t seed = 0;
    ondrel::sketch::hashInto(seed, transform.value.index());
    if (const auto* s = std::get_if<T::Sequence>(&transform.value)) ondrel::sketch::hashInto(seed, s->degrees);
    if (const auto* t = std::get_if<T::Transpose>(&transform.value)) ondrel::sketch::hashInto(seed, t->slots);
    return seed;
}
