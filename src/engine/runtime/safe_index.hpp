#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace ondrel::engine {

// The element at an index, or none outside the list (negative or not below its size).
template <typename T>
std::optional<T> element(const std::vector<T>& list, std::int64_t safe) {
    if (safe < 0 || static_cast<std::uint64_t>(safe) >= list.size()) {
        return std::nullopt;
    }
    return list[static_cast<std::size_t>(safe)];
}

} // namespace ondrel::engine
