#pragma once

// Which phrase uses and repeated bodies stand again after a change of the
// form laid a track's music into new bars.

#include "sketch/model/form.hpp"
#include "sketch/model/phrase.hpp"
#include "sketch/model/track.hpp"

#include <cstdint>
#include <map>
#include <set>
#include <vector>

namespace ondrel::sketch {

// The new item list (not normalised) of `track` as it was before the re-bar,
// given its new bars, the map from old to new bar numbers, the new bars taken
// over whole, the new form and the song's phrases. A use or unfold survives
// only where its bars moved together, whole, inside one stretch of the form
// and one section, clear of free bars, and still hold its music; every other
// new bar is a literal bar of its own.
std::vector<TrackItem> rebarredItems(const Track& track, const std::vector<Bar>& bars,
                                     const std::map<std::int64_t, std::int64_t>& barMap,
                                     const std::set<std::int64_t>& carried, const Form& form,
                                     const std::vector<Phrase>& phrases);

} // namespace ondrel::sketch
