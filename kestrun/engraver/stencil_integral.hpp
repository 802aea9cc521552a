#pragma once
// Readers of the numeric arguments of stencil expressions, used where
// outlines are derived from the drawing commands. Lenient about what an
// element is (anything but a real reads 0), strict about how many there are.

#include <array>
#include <cstddef>
#include <optional>
#include <utility>

#include "scheme/value.hpp"

namespace kestrun::stencil_integral {

using kestrun_scheme::value::Value;

// The first N elements of the list as doubles; none with wrong-type-arg
// (subr "car", the remaining value) pending when the list is shorter.
template <std::size_t N> std::optional<std::array<double, N>> read_reals(Value list);
// The same, with the rest of the list after the N-th element.
template <std::size_t N> std::optional<std::pair<std::array<double, N>, Value>> read_reals_and_rest(Value list);

extern template std::optional<std::array<double, 2>> read_reals<2>(Value);
extern template std::optional<std::array<double, 3>> read_reals<3>(Value);
extern template std::optional<std::pair<std::array<double, 5>, Value>> read_reals_and_rest<5>(Value);

} // namespace kestrun::stencil_integral
