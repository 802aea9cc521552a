#pragma once
// Sections for form specification tests.

#include "sketch/grid/form_spec.hpp"

namespace ondrel::sketch::test {

// A section with a fresh id and the meter, tempo and key a new section gets.
inline SectionSpec section(std::optional<std::string> label, std::int64_t bars, std::int64_t repeats = 1,
                           std::vector<std::int64_t> endings = {}) {
    SectionSpec s;
    s.id = UUID::make();
    s.label = std::move(label);
    s.barCount = bars;
    s.repeatCount = repeats;
    s.endings = std::move(endings);
    return s;
}

} // namespace ondrel::sketch::test
