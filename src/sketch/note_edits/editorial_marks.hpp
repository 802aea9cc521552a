#pragma once

// Flagging everything of one editorial kind over a step range of a track as
// an editor's addition, or taking the flag off again.

#include "sketch/clips/editorial_kind.hpp"
#include "sketch/grid/step_grids.hpp"
#include "sketch/model/song.hpp"
#include "sketch/model/transform.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ondrel::sketch {

// What marking a kind as editorial did.
struct EditorialEdit {
    Song song;
    EditorialKind kind = EditorialKind::articulations;
    bool marked = false;    // flagged (true) or took the flag off (false)
    std::int64_t count = 0; // candidates that changed state
    std::vector<std::string> changedPhrases;

    // "Marked 3 articulations as editorial", "Took 1 tie off editorial".
    std::string summary() const;

    bool operator==(const EditorialEdit&) const = default;
};

// Whether a kind can be marked over a range, before marking.
struct EditorialAdvice {
    std::optional<std::string> reason; // why it cannot; none when it can
    bool markedAll = false;
    std::int64_t count = 0;

    bool operator==(const EditorialAdvice&) const = default;
};

// One event that starts inside the range, followed by the events tied on from
// it in the same bar (indices into the bar's own events).
struct EditorialUnit {
    std::int64_t bar = 0;
    std::vector<std::int64_t> events;

    bool operator==(const EditorialUnit&) const = default;
};

// One candidate: a mark (mark kinds and slurs), a pitch (accidentals and note
// heads) or a whole event (ties and notes), and whether it is flagged now.
struct EditorialItem {
    std::int64_t bar = 0;
    std::int64_t event = 0;
    std::int64_t part = 0;
    bool isMarked = false;

    bool operator==(const EditorialItem&) const = default;
};

// The units of a range: every event of the track's bars that starts inside
// the range, with the events tied on from it in its bar; events tied in from
// before the range form none. Bars are read on the grids the lookup gives
// (an empty lookup gives none), else on their own. Throws GridError:
// noSuchTrack, "Chord names carry no marks.", the refusals of the range's
// span, noSuchBar and freeBar.
std::vector<EditorialUnit> editorialUnits(const Song& song, std::int64_t track, const StepRange& range,
                                          const GridLookup& grids = {});

// The candidates of a kind in the given units of a track, in unit order and
// within a unit in the order of the marks, pitches or tied events.
std::vector<EditorialItem> editorialItems(const Song& song, EditorialKind kind, const std::vector<EditorialUnit>& units,
                                          std::int64_t track);

// Flags every candidate of the kind in the range, or takes the flag off all
// of them when every one is flagged already. Throws the refusals of the
// units, nothingToTransform with the kind's none sentence, and those of
// writing the bars back.
EditorialEdit markEditorial(const Song& song, EditorialKind kind, std::int64_t track, const StepRange& range,
                            const GridLookup& grids = {});

// Whether the kind can be marked over the range; never throws: a refusal of
// the edit becomes the reason.
EditorialAdvice editorialAdvice(const Song& song, EditorialKind kind, std::int64_t track, const StepRange& range,
                                const GridLookup& grids = {});

} // namespace ondrel::sketch
