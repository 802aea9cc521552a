#include "sketch/writer/key_writer.hpp"

#include "sketch/model/key.hpp"
#include "sketch/pitch/scale_library.hpp"

#include <algorithm>

namespace ondrel::sketch {

std::string KeyWriter::tonicName(std::int64_t slot, std::string_view mode) {
    const auto pitchNumber = 72 + slot;
    std::string name = Pitch(pitchNumber).noteText();
    if (const auto keyMode = fromRawValue<KeyMode>(mode)) {
        const auto library = ScaleLibrary::currentShared();
        if (const auto scale = library->scale(scaleCode(*keyMode))) {
            name = scale->spell(pitchNumber, slot).noteText();
        }
    }
    std::erase_if(name, [](char c) { return c == '\'' || c == ','; });
    return name;
}

std::string KeyWriter::keyCommand(std::int64_t tonic, std::string_view mode) {
    return "\\key " + tonicName(tonic, mode) + " \\" + std::string(mode);
}

} // namespace ondrel::sketch
