#include "sketch/pitch/spelling.hpp"

#include <benchmark/benchmark.h>

#include <bit>
#include <random>
#include <vector>

namespace {

// Masks of twelve slots, most of them quarter tones: the hardest a user's scale file can
// ask of the key search. Each one is new to the memo, so every call searches.
std::vector<std::uint32_t> denseMasks(std::size_t count) {
    std::mt19937 random(7);
    std::vector<std::uint32_t> masks;
    while (masks.size() < count) {
        std::uint32_t mask = 1;
        while (std::popcount(mask) < 12) {
            mask |= 1U << (random() % 24);
        }
        masks.push_back(mask);
    }
    return masks;
}

void KeyAssignmentOfNewMasks(benchmark::State& state) {
    const auto masks = denseMasks(1 << 16);
    std::size_t next = 0;
    std::int64_t root = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ondrel::sketch::KeyAssignment::keys(masks[next], root));
        if (++next == masks.size()) {
            next = 0;
            root = (root + 1) % 24; // a new (mask, root) pair again
        }
    }
}
BENCHMARK(KeyAssignmentOfNewMasks);

} // namespace
