#pragma once

#include <optional>
#include <string>

namespace ondrel::sketch {

// The shift of a phrase use in words: "up 1½ semitones"; none for no shift.
std::optional<std::string> shiftText(int quarterTones);

} // namespace ondrel::sketch
