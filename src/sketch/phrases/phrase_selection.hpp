#pragma once

// What the phrase commands see of a selection of steps: the whole bars it
// rounds to, the phrases of the song as listed, the phrases that could go at
// the selection, and the uses it overlaps.

#include "sketch/model/closed_range.hpp"
#include "sketch/model/song.hpp"
#include "sketch/model/phrase_labels.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ondrel::sketch {

struct PhraseSelection {
    struct Position {
        std::int64_t bar = 1;
        std::int64_t step = 0;
        bool operator==(const Position&) const = default;
    };

    std::int64_t track = 0;
    std::int64_t firstBar = 1;
    std::int64_t firstStep = 0;
    std::int64_t lastBar = 1;
    std::int64_t lastStep = 0;
    bool isPartial = false;

    // The selection between two steps in either order; none when they are the
    // same step. `stepCount` gives a bar's number of steps, when known.
    static std::optional<PhraseSelection> make(std::int64_t track, Position from, Position to,
                                               const std::function<std::optional<std::int64_t>(std::int64_t)>& stepCount);

    BarRange bars() const { return BarRange{firstBar, lastBar}; }
    // The selected steps of a bar with `count` steps; none outside the selection.
    std::optional<BarRange> steps(std::int64_t inBar, std::int64_t count) const;
    std::string barsText() const;
    // "rounds to whole bars 2–5" for a partial selection.
    std::optional<std::string> roundingNote() const;

    bool operator==(const PhraseSelection&) const = default;
};

// A phrase that could be used at a bar, with what its placement would meet.
struct PhraseChoice {
    std::string name;
    std::int64_t bars = 0;
    std::optional<std::string> problem;
    std::optional<std::string> shortProblem;

    bool operator==(const PhraseChoice&) const = default;
};

struct PhraseRangeAdvice {
    std::optional<std::string> makeProblem;
    std::vector<PhraseChoice> choices;
    std::optional<std::string> noChoicesReason;
    std::optional<BarRange> usedBars;
    std::vector<std::string> usedPhrases;

    bool operator==(const PhraseRangeAdvice&) const = default;
};

// One summary per phrase, in the song's order, uses counted per pass.
std::vector<PhraseSummary> phraseSummaries(const Song& song);

// Every phrase of the track's kind with the problem of placing it at `bar`.
std::vector<PhraseChoice> phraseChoices(const Song& song, std::int64_t track, std::int64_t bar);

// Everything the phrase commands need to know about a selection.
PhraseRangeAdvice phraseRangeAdvice(const Song& song, const PhraseSelection& selection);

} // namespace ondrel::sketch
