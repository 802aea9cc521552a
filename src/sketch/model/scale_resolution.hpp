#pragma once

#include "sketch/model/form.hpp"
#include "sketch/model/key.hpp"
#include "sketch/pitch/pitch.hpp"
#include "sketch/pitch/scale.hpp"
#include "sketch/pitch/scale_library.hpp"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace ondrel::sketch {

class ScaleVerdict;

// A scale of the library rooted at a key's tonic: the scale context a key puts in force.
struct ScaleResolution {
    // A pitch placed against the degrees: the degree counted across octaves (rung 0 is the
    // root in octave index 0), the quarter tones from that degree, and whether the degree
    // was taken from the descending form.
    struct Coordinate {
        std::int64_t rung = 0;
        std::int64_t offset = 0;
        bool isDownForm = false;

        bool operator==(const Coordinate&) const = default;
    };

    Scale scale;
    std::int64_t root = 0;

    ScaleResolution(Scale scale, std::int64_t root) : scale(std::move(scale)), root(root) {}

    // The resolution in force at a section (none: the first section's key); C major for a
    // form without keys; none without a form, for an unknown mode or a missing scale.
    static std::optional<ScaleResolution> inForce(const Section* section, const Form* form,
                                                  const ScaleLibrary& library);

    bool contains(const Pitch& pitch) const;
    // 1-based degree in the ascending form, else in the descending form; none outside both.
    std::optional<std::int64_t> degree(const Pitch& pitch) const;
    std::int64_t degreeCount() const;
    Coordinate nearestDegree(const Pitch& pitch) const;
    // The pitch on a rung moved by an offset; none outside slots 0-214.
    std::optional<Pitch> pitch(std::int64_t rung, std::int64_t offset, bool isDownForm) const;
    // The slot spelled by the scale; none outside slots 0-214.
    std::optional<Pitch> pitch(std::int64_t slot) const;
    // The slot spelled by the scale, for any slot.
    Pitch spell(std::int64_t slot) const;
    // The same sounding pitch written as the scale spells it.
    Pitch respell(const Pitch& pitch) const;

    // How the pitch stands against the scale, its descending form and its sibling scales.
    ScaleVerdict verdict(const Pitch& pitch) const;

    // A typed note letter as the scale's pitch of that letter nearest the reference
    // (around c'-b' without one); none for a character that is no note letter.
    std::optional<Pitch> pitch(std::string_view letter, const std::optional<Pitch>& near) const;
    // The pitch a number of scale degrees away, keeping its distance from the scale.
    std::optional<Pitch> pitchFrom(std::int64_t steps, const Pitch& pitch) const;
    // The pitch a diatonic interval (2 a second, 3 a third ...) above; none below 2.
    std::optional<Pitch> pitchAbove(std::int64_t interval, const Pitch& pitch) const;

    bool operator==(const ScaleResolution&) const = default;

private:
    std::int64_t relativeSlot(const Pitch& pitch) const;
};

// The slots 0-23 whose bits are set, ascending.
std::vector<std::int64_t> slots(std::uint32_t mask);

// A slot spelled in a resolution's scale, or with the default spelling without one.
Pitch spellSlot(std::int64_t slot, const std::optional<ScaleResolution>& resolution);

// The key in force at a section: its own, else that of the last keyed section that starts
// before it; without a section, the first section's key.
std::optional<Key> keyInForce(const Section* section, const std::vector<Section>& sections);
// The key in force at a section index; the first section's key for an index out of range.
std::optional<Key> key(const Form& form, std::int64_t atSection);
std::optional<ScaleRef> scaleRef(const Form& form, std::int64_t atSection);
std::optional<Key> firstKey(const Form& form);
std::optional<std::int64_t> firstTonic(const Form& form);

// The letter index of a typed character (c 0 ... b 6, either case); none for any other.
std::optional<std::int64_t> letterIndex(std::string_view character);

// The note names of every other spelling of the pitch's slot.
std::vector<std::string> enharmonicNames(const Pitch& pitch);

} // namespace ondrel::sketch

template <> struct std::hash<ondrel::sketch::ScaleResolution> {
    std::size_t operator()(const ondrel::sketch::ScaleResolution& resolution) const noexcept;
};
template <> struct std::hash<ondrel::sketch::ScaleResolution::Coordinate> {
    std::size_t operator()(const ondrel::sketch::ScaleResolution::Coordinate& coordinate) const noexcept;
};
