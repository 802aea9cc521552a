#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace ondrel::sketch {

// Every enumeration without payloads that is written as a word of the dialect
// specialises these two: the case named by its raw word, and every case in
// declared order.
template <typename E>
std::optional<E> fromRawValue(std::string_view text);

template <typename E>
std::vector<E> allCases();

} // namespace ondrel::sketch
