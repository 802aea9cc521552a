#pragma once

#include "output/bar_placement.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ondrel::output {

// The stored form of a bar placement: "bars.json" of a published score, and the
// ".bars.json" of each published part. Coordinates are SVG user units of their page,
// rounded to four decimal places; pages and rows are counted from 0.
struct BarsFile {
    struct Staff {
        double y0 = 0; // top staff line
        double y1 = 0; // bottom staff line
        bool operator==(const Staff&) const = default;
    };

    struct Row {
        std::int64_t page = 0;
        double y0 = 0;
        double y1 = 0;
        std::optional<std::vector<Staff>> staves; // absent when the row has no staves
        bool operator==(const Row&) const = default;
    };

    struct Bar {
        std::int64_t printed = 0;
        std::int64_t row = 0;
        std::int64_t page = 0;
        double x0 = 0;
        double x1 = 0;
        double y0 = 0;
        double y1 = 0;
        bool interpolated = false;
        bool operator==(const Bar&) const = default;
    };

    std::vector<Row> rows;
    std::vector<Bar> bars;
    std::optional<std::vector<std::int64_t>> unplaced; // absent when every bar was placed

    BarsFile() = default;
    // The placement, rounded (halves away from zero); the boxes' systems, the label count
    // and the systems flag are not kept.
    explicit BarsFile(const BarPlacement& placement);

    // The document: pretty-printed, keys sorted, "/" not escaped, absent members left out.
    // Throws nlohmann::json::type_error when a coordinate is not a finite number.
    std::string jsonData() const;
    // The bars file of an engraved score's pages.
    static std::string jsonData(const std::vector<std::string>& pages, const sketch::Song& song);
    // Reads a document back; members of other keys are ignored, a real may be written as an
    // integer. Throws nlohmann::json::exception when it is malformed or a member that is
    // always present is missing or of the wrong type.
    static BarsFile decode(std::string_view json);

    bool operator==(const BarsFile&) const = default;
};

} // namespace ondrel::output
