#pragma once

#include "sketch/values/hashing.hpp"

#include <cstdint>
#include <functional>

namespace ondrel::sketch {

// A closed range lowerBound...upperBound (both included).
template <typename T>
struct ClosedRange {
    T lowerBound{};
    T upperBound{};

    bool contains(const T& value) const { return !(value < lowerBound) && !(upperBound < value); }
    bool operator==(const ClosedRange&) const = default;
};

using BarRange = ClosedRange<std::int64_t>;

} // namespace ondrel::sketch

template <typename T>
struct std::hash<ondrel::sketch::ClosedRange<T>> {
    std::size_t operator()(const ondrel::sketch::ClosedRange<T>& r) const noexcept {
        std::size_t seed = 0;
        ondrel::sketch::hashInto(seed, r.lowerBound);
        ondrel::sketch::hashInto(seed, r.upperBound);
        return seed;
    }
};

namespace ondrel::sketch {

// A half-open range lowerBound..<upperBound, as positions in a text are kept.
struct HalfOpenRange {
    std::int64_t lowerBound = 0;
    std::int64_t upperBound = 0;

    bool operator==(const HalfOpenRange&) const = default;
};

} // namespace ondrel::sketch
