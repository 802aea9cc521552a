#pragma once

// How the performance reads tempo words: which words slow down, speed up or
// return to the tempo.

#include <optional>
#include <string>

namespace ondrel::sketch {

struct TempoWords {
    enum class Change { slowing, quickening, aTempo, firstTempo };

    // Lower case, without white space and without one final full stop: "rit." gives "rit".
    static std::string normalized(const std::string& text);
    // The kind of change a tempo word asks for; case, white space and one
    // final full stop do not matter. None for any other word, and for none.
    static std::optional<Change> change(const std::optional<std::string>& text);
};

} // namespace ondrel::sketch
