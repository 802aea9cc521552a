#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>

namespace ondrel::sketch {

struct Track;

// The slur state in force when each bar of a track is entered.
struct SlurRuns {
    struct State {
        bool slur = false;
        bool phrasing = false;
        bool slurDashed = false;
        bool phrasingDashed = false;

        friend bool operator==(const State&, const State&) = default;
    };

    std::map<std::int64_t, State> entering;

    explicit SlurRuns(const Track& track);
    SlurRuns() = default;

    friend bool operator==(const SlurRuns&, const SlurRuns&) = default;

    // The state recorded for a bar number; the closed state when there is none.
    State state(std::int64_t entering) const;
};

} // namespace ondrel::sketch

template <> struct std::hash<ondrel::sketch::SlurRuns::State> {
    std::size_t operator()(const ondrel::sketch::SlurRuns::State& state) const noexcept {
        return (static_cast<std::size_t>(state.slur) << 3U) | (static_cast<std::size_t>(state.phrasing) << 2U) |
               (static_cast<std::size_t>(state.slurDashed) << 1U) | static_cast<std::size_t>(state.phrasingDashed);
    }
};
template <> struct std::hash<ondrel::sketch::SlurRuns> {
    std::size_t operator()(const ondrel::sketch::SlurRuns& runs) const noexcept {
        std::size_t seed = runs.entering.size();
        for (const auto& [bar, state] : runs.entering) {
            seed = seed * 31U + std::hash<std::int64_t>{}(bar);
            seed = seed * 31U + std::hash<ondrel::sketch::SlurRuns::State>{}(state);
        }
        return seed;
    }
};
