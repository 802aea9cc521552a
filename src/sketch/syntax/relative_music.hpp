#pragma once

// Converting \relative music to absolute pitches.

#include "sketch/pitch/pitch.hpp"
#include "sketch/syntax/syntax_tree.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace ondrel::sketch {

// The pitch the next relative note is read against: a letter (0-6 for c..b) and an
// octave (the bare name c is octave 3).
struct RelativeReference {
    std::int64_t letter = 3;
    std::int64_t octave = 3;
    bool operator==(const RelativeReference&) const = default;
};

struct RelativeNote {
    std::string name;  // the absolute note name, with a written ? or ! kept
    Pitch pitch;
    RelativeReference next;
    bool operator==(const RelativeNote&) const = default;
};

// The most octave marks, up or down, that a converted note name may carry.
inline constexpr std::int64_t maxOctaveMarks = 32;

// A \relative command node replaced by its music in absolute pitches; any other node
// comes back unchanged. Throws DialectError.
VdMusic resolveRelative(const VdMusic& music);

// The music with every note read against the reference, which is threaded through the
// music in source order. Throws DialectError.
VdMusic absoluteMusic(const VdMusic& music, RelativeReference& reference);

// One written note word read against the reference. Throws DialectError.
RelativeNote relativeNoteName(std::string_view word, const RelativeReference& reference,
                              std::int64_t line);

} // namespace ondrel::sketch
