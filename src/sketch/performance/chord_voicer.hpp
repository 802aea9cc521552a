#pragma once

// Voices chords as close stacks inside a range, led from the chord before.

#include "sketch/model/chord_symbol.hpp"
#include "sketch/model/closed_range.hpp"
#include "sketch/pitch/pitch.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace ondrel::sketch {

struct Voicing {
    Pitch bass;
    std::vector<Pitch> upper;

    std::vector<Pitch> pitches() const;

    bool operator==(const Voicing&) const = default;
};

struct ChordVoicer {
    static const ClosedRange<Pitch>& defaultVoicingRange();
    static const ClosedRange<Pitch>& defaultPitchRange();

    static std::vector<std::int64_t> chooseSlots(const std::vector<std::int64_t>& classes, std::int64_t root,
                                                 const std::optional<std::vector<std::int64_t>>& previous,
                                                 const ClosedRange<Pitch>& range);
    static std::int64_t distance(const std::vector<std::int64_t>& candidate, const std::vector<std::int64_t>& previous);

    static std::vector<Pitch> voice(const std::vector<std::int64_t>& intervals, std::int64_t root,
                                    const std::optional<std::vector<Pitch>>& previous,
                                    const std::optional<ClosedRange<Pitch>>& range = std::nullopt);
    static Voicing voicing(const std::vector<std::int64_t>& intervals, std::int64_t root, std::int64_t bass,
                           const std::optional<Voicing>& previous,
                           const std::optional<ClosedRange<Pitch>>& range = std::nullopt);
    static Voicing voicingChord(const std::vector<Pitch>& chord, const std::optional<Voicing>& previous,
                                const std::optional<ClosedRange<Pitch>>& range = std::nullopt);
    static Voicing voicingSymbol(const ChordSymbol& symbol, const std::optional<Voicing>& previous,
                                 const std::optional<ClosedRange<Pitch>>& range = std::nullopt);
    static std::vector<Voicing> voicings(const std::vector<ChordSymbol>& symbols,
                                         const std::optional<ClosedRange<Pitch>>& range = std::nullopt);
};

} // namespace ondrel::sketch
