#pragma once

#include "sketch/values/shared_vector.hpp"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ondrel::sketch {

// Feeds one value into a running hash, in the style of boost::hash_combine.
inline void hashCombine(std::size_t& seed, std::size_t value) {
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

template <typename T>
void hashInto(std::size_t& seed, const T& value);
template <typename T>
void hashInto(std::size_t& seed, const std::optional<T>& value);
template <typename T>
void hashInto(std::size_t& seed, const std::vector<T>& values);
void hashInto(std::size_t& seed, const std::vector<bool>& values);
template <typename T>
void hashInto(std::size_t& seed, const SharedVector<T>& values);

template <typename T>
void hashInto(std::size_t& seed, const T& value) {
    hashCombine(seed, std::hash<T>{}(value));
}

template <typename T>
void hashInto(std::size_t& seed, const std::optional<T>& value) {
    hashCombine(seed, value.has_value() ? 1 : 0);
    if (value) {
        hashInto(seed, *value);
    }
}

template <typename T>
void hashInto(std::size_t& seed, const std::vector<T>& values) {
    hashCombine(seed, values.size());
    for (const auto& value : values) {
        hashInto(seed, value);
    }
}

template <typename T>
void hashInto(std::size_t& seed, const SharedVector<T>& values) {
    hashInto(seed, values.vector());
}

inline void hashInto(std::size_t& seed, const std::vector<bool>& values) {
    hashCombine(seed, values.size());
    for (bool value : values) {
        hashCombine(seed, value ? 1 : 0);
    }
}

} // namespace ondrel::sketch
