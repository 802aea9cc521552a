#pragma once

#include "sketch/model/bar.hpp"
#include "sketch/model/event.hpp"
#include "sketch/values/vd_text.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ondrel::sketch {

// Direction commands to write before events of one bar, by event index.
using BarDirections = std::map<std::int64_t, VoiceDirection>;
// Commands to write right after an event's direction command, by event index.
using BarExtraCommands = std::map<std::int64_t, std::vector<std::string>>;

// One bar written as a line of sketch text.
struct WrittenBar {
    // The clef command of a clef that opens the bar, for the caller to place
    // before the bar line; never set for a bar kept as written.
    std::optional<std::string> leadingClef;
    // The bar's text, ending with its bar check.
    std::string text;
    // Where each event's pitch names stand in the text, in Unicode scalars, by
    // event index; empty for a bar kept as written.
    std::map<std::int64_t, std::vector<std::int64_t>> positions;

    bool operator==(const WrittenBar&) const = default;
};

// Writes one bar: every event with the durations, ties, marks, grace notes,
// footnotes, tuplet brackets and direction commands it needs, then the bar
// check. Each bar stands alone: no duration, size or line style carries over
// from the bar before.
WrittenBar writeBar(const Bar& bar, bool isCadenza, bool writeClefs, bool allDurations, bool keepRemarks,
                    const BarDirections& directions, const BarExtraCommands& extraCommands);

// The text of one event without what stands before it: the pitches or name,
// the duration when it is written, the marks and the tie.
std::string bodyText(const Event& event, bool writeDuration);
// Where the pitch names stand inside the body text, in Unicode scalars.
std::vector<std::int64_t> pitchOffsets(const Event& event);
// One pitch with its display marks: "\parenthesize " before, "?" or "!" after.
std::string noteText(const Pitch& pitch, const std::optional<PitchDisplay>& display);
// The grace prefix of an event, ending with a space: "\acciaccatura { a''8 } ".
std::string sketchText(const GraceGroup& grace);
// The footnote prefix of an event, ending with a space.
std::string footnoteText(const Remark& remark);

} // namespace ondrel::sketch
