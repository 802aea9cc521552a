#pragma once

#include <optional>
#include <string_view>

namespace ondrel::sketch {

// The text of a built-in scale file compiled into the library ("west", "arab");
// none for any other name.
std::optional<std::string_view> embeddedScaleText(std::string_view baseName);

} // namespace ondrel::sketch
