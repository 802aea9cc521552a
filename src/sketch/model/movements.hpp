#pragma once

#include "sketch/model/closed_range.hpp"
#include "sketch/model/form.hpp"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace ondrel::sketch {

// The bars at which a movement may start: every bar of a top-level bars item, and the
// first written bar of a top-level repeat, alternative or volta.
std::set<std::int64_t> movementStartCandidates(const Form& form);
// The first bars of movements 2 ... n, in section order.
std::vector<std::int64_t> movementStarts(const Form& form);

} // namespace ondrel::sketch

