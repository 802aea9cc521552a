#pragma once

// The rows of the bar grid: a form's written bars cut into rows of at most a chosen number
// of bars that never run across a section start and never mix plain bars with the body of
// a repeat, one ending of an alternative or a volta block.

#include "sketch/model/form.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace ondrel::sketch {

// One row of the bar grid.
struct GridRow {
    // What the row's bars belong to.
    class Kind {
    public:
        struct Plain {
            bool operator==(const Plain&) const = default;
        };
        struct RepeatBody {
            RepeatKind kind = RepeatKind::volta;
            std::int64_t count = 2;
            bool operator==(const RepeatBody&) const = default;
        };
        struct Ending {
            std::int64_t index = 1;         // from 1 within its alternative
            std::vector<std::int64_t> tags; // the passes all its tag lists hold
            bool operator==(const Ending&) const = default;
        };
        struct Volta {
            std::vector<std::int64_t> spec;
            bool operator==(const Volta&) const = default;
        };
        std::variant<Plain, RepeatBody, Ending, Volta> value;

        static Kind plain() { return Kind{Plain{}}; }
        static Kind repeatBody(RepeatKind kind, std::int64_t count) { return Kind{RepeatBody{kind, count}}; }
        static Kind ending(std::int64_t index, std::vector<std::int64_t> tags) {
            return Kind{Ending{index, std::move(tags)}};
        }
        static Kind volta(std::vector<std::int64_t> spec) { return Kind{Volta{std::move(spec)}}; }
        bool operator==(const Kind&) const = default;
    };

    Kind kind = Kind::plain();
    std::vector<std::int64_t> bars; // never empty
    std::int64_t sectionIndex = 0;  // the section that holds the first bar; 0 when none does
    std::optional<std::string> label;
    bool startsSection = false;
    bool endsWithFine = false;

    // The row's first bar.
    std::int64_t id() const { return bars.empty() ? 0 : bars.front(); }
    bool operator==(const GridRow&) const = default;
};

struct GridLayout {
    GridLayout() = delete;

    // The rows of a form in skeleton order; fewer than one bar per row counts as one.
    static std::vector<GridRow> rows(const Form& form, std::int64_t barsPerRow);
    // The numbers of bars per row the grid offers.
    static const std::vector<std::int64_t>& barsPerRowChoices();
};

} // namespace ondrel::sketch

template <>
struct std::hash<ondrel::sketch::GridRow> {
    std::size_t operator()(const ondrel::sketch::GridRow& row) const noexcept;
};
