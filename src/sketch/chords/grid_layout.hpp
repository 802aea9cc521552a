#pragma once

#include "sketch/model/form.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ondrel::sketch {

// One row of the bar grid.
struct GridRow {
    enum class Kind { repeatBody, ending, volta, plain };

    Kind kind = Kind::plain;
    std::vector<std::int64_t> bars; // never empty
    std::optional<std::size_t> sectionIndex;
    std::optional<std::string> label;
    bool startsSection = false;
    bool endsWithFine = false;

    bool operator==(const GridRow&) const = default;
};

// How the bar grid cuts a form into rows.
struct GridLayout {
    // The skeleton's bars in written order, in rows of at most barsPerRow bars; a row
    // never spans a repeat body, ending or volta boundary, a section mark or a
    // change of section.
    static std::vector<GridRow> rows(const Form& form, std::int64_t barsPerRow);
};

} // namespace ondrel::sketch
