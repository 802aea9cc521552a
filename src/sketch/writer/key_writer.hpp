#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ondrel::sketch {

struct KeyWriter {
    // The note name of a key's tonic without octave marks: spelled by the library scale
    // of the mode when the current library has it, else the default spelling.
    static std::string tonicName(std::int64_t slot, std::string_view mode);
    // \key d \major: the spelled tonic and the mode as stored.
    static std::string keyCommand(std::int64_t tonic, std::string_view mode);
};

} // namespace ondrel::sketch
