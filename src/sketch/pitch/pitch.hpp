#pragma once

#include "sketch/values/note_name.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ondrel::sketch {

struct Pitch;

// A distance between two written pitches: letter steps (7 per octave) and quarter tones.
struct Interval {
    std::int64_t letters = 0;
    std::int64_t slots = 0;

    Interval() = default;
    constexpr Interval(std::int64_t letters_, std::int64_t slots_) : letters(letters_), slots(slots_) {}
    Interval(const Pitch& from, const Pitch& to);

    static Interval octave(bool up) { return up ? Interval(7, 24) : Interval(-7, -24); }
    Interval negated() const { return Interval(-letters, -slots); }
    Interval operator-() const { return negated(); }
    bool isUnison() const { return letters == 0 && slots == 0; }

    bool operator==(const Interval&) const = default;
};

// A written note on the grid of 24 quarter-tone slots per octave. Octave 4 holds the
// c written c'; the absolute slot is octave * 24 + letter slot + accidental.
struct Pitch {
    std::int64_t letter = 0;     // 0-6 for c, d, e, f, g, a, b
    std::int64_t accidental = 0; // quarter tones, -4..+4
    std::int64_t octave = 0;

    static constexpr std::int64_t highestSlot = 214;

    Pitch() = default;
    // Fields as given, unchecked (use fromLetter to check them).
    constexpr Pitch(std::int64_t letter_, std::int64_t accidental_, std::int64_t octave_)
        : letter(letter_), accidental(accidental_), octave(octave_) {}
    // The default spelling of an absolute slot.
    explicit Pitch(std::int64_t slot);
    // Reads an English note name; throws NoteName::Error.
    explicit Pitch(std::string_view noteName);

    static std::optional<Pitch> fromSlot(std::int64_t slot, std::int64_t letter);
    static std::optional<Pitch> fromLetter(std::int64_t letter, std::int64_t accidental,
                                           std::int64_t octave);
    static std::optional<Pitch> fromComponents(const NoteName::Components& components);

    static const std::array<std::int64_t, 7>& letterSlots();
    // Absolute slot of a pitch class in an octave; slot 23 is spelled with the next
    // octave's c, so it belongs one octave lower.
    static std::int64_t slot(std::int64_t pitchClass, std::int64_t octave);
    // Every spelling of an absolute slot: natural first, then by growing alteration.
    static std::vector<Pitch> spellings(std::int64_t slot);
    static std::optional<std::string> vdName(std::int64_t letter, std::int64_t accidental,
                                             std::int64_t marks);

    std::int64_t slot() const;
    std::int64_t pitchClassSlot() const;
    bool isInRange() const;
    bool isEnharmonic(const Pitch& other) const { return slot() == other.slot(); }
    bool lies(const Pitch& low, const Pitch& high) const;
    std::vector<Pitch> spellings() const { return spellings(slot()); }
    std::vector<Pitch> enharmonicAlternatives() const;
    std::optional<Pitch> transposed(const Interval& interval) const;

    std::string noteText() const;
    std::string defaultSpelledName() const;
    std::string flatSpelledName() const;

    bool operator==(const Pitch&) const = default;
    // By sounding slot, then by letter: c' sorts before bs although both sound alike.
    bool operator<(const Pitch& other) const;
    bool operator>(const Pitch& other) const { return other < *this; }
    bool operator<=(const Pitch& other) const { return !(other < *this); }
    bool operator>=(const Pitch& other) const { return !(*this < other); }
};

} // namespace ondrel::sketch
