#pragma once

#include "output/bar_box.hpp"
#include "output/svg_page_scan.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace ondrel::sketch {
struct Song;
}

namespace ondrel::output {

// The box of every printed bar of an engraved score, found from the bar-line marks on its
// SVG pages, and the division of every page into rows, one per system. A bar-line mark
// carries the number of the bar that begins there; its piece says where it stands in its
// system (1 opens a system, -1 closes one before a line break, anything else is inside).
struct BarPlacement {
    struct Staff {
        double y0 = 0; // top line
        double y1 = 0; // bottom line
        bool operator==(const Staff&) const = default;
    };

    struct Row {
        std::int64_t page = 0;
        double y0 = 0; // the band of the page that belongs to the system
        double y1 = 0;
        std::vector<Staff> staves; // top to bottom; empty when the staves do not group
        bool operator==(const Row&) const = default;
    };

    std::vector<BarBox> bars;           // one per placed printed bar, by printed number
    std::int64_t labelCount = 0;        // bar-line marks read on all pages
    std::vector<std::int64_t> unplaced; // printed bars without a box, ascending
    bool systemsRead = true;            // false when a page's staves did not group
    std::vector<Row> rows;              // pages in order, systems top to bottom

    BarPlacement() = default;
    // From the scans of the pages in page order, the printed bar numbers (any order; a
    // number given twice is placed twice) and the number of staves in each system. Only
    // printed bars get boxes; a bar placed on several systems keeps its last place.
    BarPlacement(const std::vector<SVGPageScan>& scans, const std::vector<std::int64_t>& printedBars,
                 std::int64_t stavesPerSystem);
    // Scans the pages' SVG texts; the printed bars are the song's sections' bars, and each
    // system holds one staff per notes or drums track that is not a voice.
    BarPlacement(const std::vector<std::string>& pages, const sketch::Song& song);

    bool operator==(const BarPlacement&) const = default;
};

} // namespace ondrel::output
