#pragma once

// Slurs, beams, trill and text spans and hairpins as pairs of marks: the
// comparable core of a mark, and turning the pairs of reversed notes around
// so that every span still opens before it closes.

#include "sketch/model/event_editorial.hpp"

#include <string>
#include <vector>

namespace ondrel::sketch {

// One kind of span: the marks that open it and the mark that closes it.
struct SpanMarkKind {
    std::vector<std::string> openers;
    std::string closer;

    bool operator==(const SpanMarkKind&) const = default;
};

// Slur, phrasing slur, manual beam, trill span, text span, hairpin.
const std::vector<SpanMarkKind>& spanMarkKinds();

// The core of a mark: without its leading tweaks and \parenthesize, and
// without a direction sign before a backslash command; else its bare span
// token, or the text itself.
std::string markKey(const std::string& mark);

// Swaps the two ends of every span among the marks of reversed units (one
// list per unit, in the order before the reversal), with the slur line
// styles of the editorials alongside, and puts closing marks first on a unit
// that carries both. Throws GridError transformRefused for a span that the
// units cut.
void reverseSpanMarks(std::vector<std::vector<std::string>>& marks, std::vector<EventEditorial>& editorials);

} // namespace ondrel::sketch
