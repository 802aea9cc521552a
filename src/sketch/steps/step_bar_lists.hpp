#pragma once

// A step bar whose per-step lists have one entry per step; a record built
// field by field with shorter lists is read with defaults for the missing
// entries instead of past its end.

#include "sketch/steps/step_grid.hpp"

namespace ondrel::sketch {

inline StepBar withFullLists(StepBar bar) {
    std::size_t n = bar.steps.size();
    bar.marks.resize(n);
    bar.graces.resize(n);
    bar.editorial.resize(n);
    bar.commands.resize(n);
    return bar;
}

} // namespace ondrel::sketch
