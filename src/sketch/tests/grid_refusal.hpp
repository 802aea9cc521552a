#pragma once

// The sentence an edit is refused with, for tables of refusals.

#include "sketch/edit/song_edit_command.hpp"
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

inline std::string refusal(const SongEditCommand& command, const Song& song) {
    return refusal([&] { command.apply(song); });
}

} // namespace ondrel::sketch
