#pragma once

// The manners in which a note can be played.

#include "sketch/values/enum_text.hpp"

#include <string>
#include <vector>

namespace ondrel::sketch {

enum class Articulation { none, staccato, staccatissimo, pizzicato, tremolo };

std::string rawValue(Articulation articulation);
template <>
std::optional<Articulation> fromRawValue<Articulation>(std::string_view text);
template <>
std::vector<Articulation> allCases<Articulation>();

} // namespace ondrel::sketch
