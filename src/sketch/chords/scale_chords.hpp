#pragma once

#include "sketch/model/scale_resolution.hpp"
#include "sketch/pitch/pitch.hpp"
#include "sketch/pitch/scale.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ondrel::sketch {

// How many scale notes a degree chord stacks.
enum class ChordSize { triad, seventh, open, extended };

enum class OpenKind { fifth, sus2, sus4 };
enum class ExtendedKind { sixth, add9, ninth };

// A chord built on one degree of a scale by stacking scale notes.
struct DegreeChord {
    std::int64_t degree = 0;             // 1-based
    std::int64_t rootSlot = 0;           // scale root + the degree's slot, modulo 24
    std::vector<std::int64_t> steps;     // quarter tones above the root, ascending, from 0
    ChordSize size = ChordSize::triad;
    std::optional<OpenKind> openKind;
    std::optional<ExtendedKind> extendedKind;
    bool stacked = false;                // built from a scale that is not seven-note

    bool operator==(const DegreeChord&) const = default;
};

// How a chord is written: a chord-mode symbol when its steps form a known quality
// (the root's name and the quality, none for the major triad), otherwise its notes.
struct ChordWriting {
    bool isSymbol = false;
    std::string rootName;               // symbol only: note name without octave marks
    std::optional<std::string> quality; // symbol only
    std::vector<Pitch> notes;           // note chord only: the tones spelled by the scale

    bool operator==(const ChordWriting&) const = default;
};

struct ScaleChords {
    struct Candidate {
        std::string quality; // chord-mode quality text; empty for the major triad
        std::string label;   // shown after the root in a chord name
        std::vector<std::int64_t> steps;
    };

    // The known chord qualities, in their fixed order.
    static const std::vector<Candidate>& candidates();
    // The candidate for a whole step list (the earlier one when two share steps).
    static const Candidate* candidate(const std::vector<std::int64_t>& steps);

    // Steps of the chord stacked from a slot list at a 0-based degree index; notes past
    // the last slot wrap into the next octave, and octave doublings of the root are dropped.
    static std::vector<std::int64_t> stack(const std::vector<std::int64_t>& slots, std::int64_t degree,
                                           const std::vector<std::int64_t>& offsets);

    // One chord per degree (and per variant of the size) of the scale's up form rooted at
    // `root`, when that form has 5 to 8 degrees; none otherwise.
    static std::vector<DegreeChord> degreeChords(const Scale& scale, std::int64_t root, ChordSize size);
    static std::vector<DegreeChord> degreeChords(const ScaleResolution& resolution, ChordSize size) {
        return degreeChords(resolution.scale, resolution.root, size);
    }

    // The plain written form of a chord with a root slot and steps in a scale on a root.
    static ChordWriting degreeChord(std::int64_t rootSlot, const std::vector<std::int64_t>& steps,
                                    const Scale& scale, std::int64_t root);
    static ChordWriting degreeChord(std::int64_t rootSlot, const std::vector<std::int64_t>& steps,
                                    const ScaleResolution& resolution) {
        return degreeChord(rootSlot, steps, resolution.scale, resolution.root);
    }
};

// The slots of a mask, ascending.
std::vector<std::int64_t> slotsInMask(std::uint32_t mask);

} // namespace ondrel::sketch
