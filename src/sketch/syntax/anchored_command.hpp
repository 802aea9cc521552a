#pragma once

#include "sketch/syntax/syntax_tree.hpp"

#include <cstdint>
#include <string>

namespace ondrel::sketch {

// A command met inside a bar's or voice's music that is kept as text, with the event it
// stands before (an index at or past the event count means after the last event).
struct AnchoredCommand {
    VdMusic node;
    std::string name;
    std::int64_t eventIndex = 0;

    bool operator==(const AnchoredCommand&) const = default;
};

} // namespace ondrel::sketch
