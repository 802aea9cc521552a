#pragma once

#include <string_view>

namespace ondrel::sketch {

// Name equality of source lookups: canonically equivalent texts (a letter with a combining
// accent and the same letter precomposed) are the same name.
bool sameSourceName(std::string_view a, std::string_view b);

} // namespace ondrel::sketch
