#pragma once

#include "sketch/model/bar.hpp"
#include "sketch/values/track_kind.hpp"

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace ondrel::sketch {

class Track;
struct Form;
struct Song;

// The Score context lines that switch a score to proportional spacing for web
// publication.
const std::vector<std::string>& proportionalNotationLines();

// The order in which key-signature alterations are printed, quarter tones
// included: 56 "(step . ,NAME)" entries joined by spaces.
std::string keyAlterationOrder();

// The \layout block that ends a score block: multi-bar rests, the web layout's
// line breaking, and the alteration order when a section key has a quarter-tone
// tonic. Two spaces of indentation per level.
std::vector<std::string> layoutBlock(const Song& song, std::int64_t level, const std::vector<std::string>& extraLines,
                                     bool web);

// The runs of empty bars of a track written together as one multi-bar rest,
// as (first, last) bar numbers in skeleton order. Fixed bars never join a run.
std::vector<std::pair<std::int64_t, std::int64_t>> restBarRuns(const Track& track, const Form& form,
                                                               const std::set<std::int64_t>& fixedBars);

// Whether a bar holds nothing but plain rests (spacers in a chords track).
bool isRestBar(const Bar& bar, TrackKind kind);

// "R1*3": the multi-bar rest of so many bars of a meter ("s" for a spacer).
std::string restRunText(std::int64_t barCount, std::int64_t numerator, std::int64_t denominator, bool spacer);

} // namespace ondrel::sketch
