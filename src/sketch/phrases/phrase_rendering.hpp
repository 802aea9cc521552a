#pragma once

// Writing phrase uses into tracks: every bar a use covers is the phrase's bar
// moved by the use's interval. Also the small item and content helpers the
// phrase commands share.

#include "sketch/grid/grid_error.hpp"
#include "sketch/model/event.hpp"
#include "sketch/model/phrase.hpp"
#include "sketch/model/track.hpp"
#include "sketch/model/step_content.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ondrel::sketch {

// Writes every placed use of every track with items again from its phrase,
// moved by the use's interval and numbered as the track bar; bar 1 keeps its
// own leading clefs. Bars past the track's end are skipped. Changes the list
// in place and stops at the first failure: noSuchPhrase for a use naming no
// phrase, phrasePitchOutOfRange (phrase, track, first bar of the use) for a
// phrase bar the interval cannot move.
void renderPhraseUses(std::vector<Track>& tracks, const std::vector<Phrase>& phrases);

// The same rendering, under the name the harmonic following calls it by.
void rewritePhraseUses(std::vector<Track>& tracks, const std::vector<Phrase>& phrases);

// The position of the first phrase of the list with that name.
std::optional<std::size_t> phraseIndex(const std::string& named, const std::vector<Phrase>& in);

// The track's item list with one new item standing over first...last: items
// outside the range stay, a cut item leaves literal remainders before and
// after it. Not normalised.
std::vector<TrackItem> replaceItems(const Track& of, std::int64_t first, std::int64_t last, const TrackItem& with);

// The step content of an event kind: note, chord, chord symbol or drum hits;
// none for a clef, figure, rest or spacer.
std::optional<StepContent> stepContentFromKind(const EventKind& kind);

// Whether a refusal belongs to the phrase edits or the transforms (their own
// sentences) rather than to the grid.
bool isPhraseOrTransformRefusal(const GridError& error);

// The leading clef run of a bar's main events replaced by `clefs`.
Bar withLeadingClefs(const Bar& bar, const std::vector<Event>& clefs);

} // namespace ondrel::sketch
