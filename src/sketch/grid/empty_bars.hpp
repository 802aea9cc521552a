#pragma once

// Bars that hold nothing yet, and what a bar's last timed event holds and
// whether it ties over the bar line.

#include "sketch/model/bar.hpp"
#include "sketch/model/form.hpp"
#include "sketch/model/song.hpp"
#include "sketch/model/step_content.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace ondrel::sketch {

// A bar filled by one whole-bar rest (a spacer when asked, as a chords track
// wants) of the bar's length in the meter of the section that holds it; a
// cadenza bar is kept as its written rest; a bare bar with only its number
// when the form gives the bar no section or length.
Bar emptyBar(const Form& form, std::int64_t number, bool spacer);
Bar emptyBar(const Song& song, std::int64_t number, bool spacer);

// What the bar's last event with a written duration holds: a note, a chord,
// a chord symbol or drum hits; none for anything else or no such event.
std::optional<StepContent> lastContent(const Bar& bar);

// Whether the bar ends with a tie into that content (none: into nothing that
// has a step content); each voice of a kept bar split into voices counts.
bool endsWithTie(const Bar& bar, const std::optional<StepContent>& into);

// The bar with the tie after its last timed event set or cleared (clearing
// also resets the tie line); a kept bar comes back unchanged.
Bar withEndTie(const Bar& bar, bool tied);
// The bar with only the whole tie after its last timed event set or cleared:
// per-pitch ties and the tie line stay as they are, and a kept bar is changed too.
Bar withWholeEndTie(Bar bar, bool tied);

// The bar with every spacer replaced by a rest of the same length, marks and
// scale; a bar without spacers comes back unchanged.
Bar spacersAsRests(const Bar& bar);

// Whether the bar's last event with a written duration is tied over.
bool endsWithTie(const Bar& bar);
// The bar written right before a bar number, by the form's written order;
// none for bar 1 and the first bar of a later ending.
std::optional<std::int64_t> predecessorBar(const Form& form, std::int64_t bar);

// "Select steps inside the use, or detach it first" when the bars reach from
// a phrase use or an unfold into other items; none otherwise.
std::optional<std::string> useCutProblem(const Track& track, std::int64_t firstBar, std::int64_t lastBar);

} // namespace ondrel::sketch
