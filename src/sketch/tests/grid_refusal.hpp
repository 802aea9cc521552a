#pragma once

// The sentence an edit is refused with, for tables of refusals.

#include "sketch/grid/grid_error.hpp"

#include <functional>
#include <string>

namespace ondrel::sketch {

inline std::string refusal(const std::function<void()>& edit) {
    try {
        edit();
    } catch (const GridError& error) {
        return error.errorDescription();
    }
    return "(no refusal)";
}

} // namespace ondrel::sketch
