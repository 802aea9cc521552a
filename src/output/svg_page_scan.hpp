#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace ondrel::output {

// What one engraved SVG page tells about where things stand on it: its view box, the note
// heads with the source positions of their notes, the bar-line and bar-start marks, and the
// staff lines. The settings include of an engraving makes the engraver tag these objects
// with data- attributes on the groups that draw them.
//
// The page is read as plain text, line by line, with literal substring searches: no
// document tree is built, and look-ahead is bounded (three lines for a mark's position,
// seven for a note head, one for a staff line). Coordinates are the page's SVG user units,
// y growing downwards. Nothing fails: what cannot be read is absent.
struct SVGPageScan {
    struct NoteHead {
        std::int64_t line = 0;      // the note's place in the engraved source, as its
        std::int64_t character = 0; // point-and-click link gives it
        std::optional<std::int64_t> startsBar; // the head group's data-start
        double x0 = 0;
        double y0 = 0;
        double x1 = 0;
        double y1 = 0;

        struct Centre {
            double x = 0;
            double y = 0;
            bool operator==(const Centre&) const = default;
        };
        Centre centre() const { return {(x0 + x1) / 2, (y0 + y1) / 2}; }

        bool operator==(const NoteHead&) const = default;
    };

    struct SystemExtent {
        double top = 0;
        double bottom = 0;
        bool operator==(const SystemExtent&) const = default;
    };

    struct BarLine {
        std::int64_t bar = 0;   // data-bar: the bar that begins at this bar line
        std::int64_t piece = 0; // data-break: 1 at a system's start, -1 at its end
        double x = 0;           // the origin of the group that draws the bar line
        double y = 0;
        std::optional<SystemExtent> systemExtent;
        bool operator==(const BarLine&) const = default;
    };

    struct BarStart {
        std::int64_t bar = 0; // data-start
        double x = 0;         // the origin of the group that follows the mark
        double y = 0;
        bool operator==(const BarStart&) const = default;
    };

    // A horizontal line from x0 to x1 at height y.
    struct HLine {
        double y = 0;
        double x0 = 0;
        double x1 = 0;
        bool operator==(const HLine&) const = default;
    };

    struct Staff {
        double top = 0;
        double bottom = 0;
        bool operator==(const Staff&) const = default;
    };

    struct System {
        double top = 0;
        double bottom = 0;
        double left = 0;
        double right = 0;
        bool operator==(const System&) const = default;
    };

    struct Bounds {
        double minX = 0;
        double minY = 0;
        double maxX = 0;
        double maxY = 0;
        bool operator==(const Bounds&) const = default;
    };

    std::vector<double> viewBox; // normally min x, min y, width, height; empty when unread
    std::optional<double> widthMillimetres;
    std::vector<NoteHead> noteHeads;
    std::vector<BarLine> barLines;
    std::vector<BarStart> barStarts;
    std::vector<HLine> staffLines; // of the prevailing stroke width, in text order

    SVGPageScan() = default;
    // Scans the text of one page.
    explicit SVGPageScan(std::string_view svg);

    // Runs of staff lines less than 2.5 units apart, top to bottom; a lone line is none.
    std::vector<Staff> staves() const;
    // The staves (a run of other than five lines extending the staff above it) in
    // consecutive groups of n, top to bottom, each with the horizontal reach of its lines;
    // none when n < 1, there are no staves or their number is not a multiple of n.
    std::optional<std::vector<System>> systems(std::int64_t stavesPerSystem) const;
    // The same groups, each as its list of staves.
    std::optional<std::vector<std::vector<Staff>>> stavesBySystem(std::int64_t stavesPerSystem) const;

    // The bounding box of every end point and control point of an SVG path's data; none
    // when no point was met.
    static std::optional<Bounds> pathBounds(std::string_view d);

    bool operator==(const SVGPageScan&) const = default;
};

} // namespace ondrel::output
