#include "sketch/phrases/phrase_labels.hpp"

#include <cstdlib>

namespace ondrel::sketch {

std::optional<std::string> shiftText(int quarterTones) {
    if (quarterTones == 0) {
        return std::nullopt;
    }
    const long long amount = std::llabs(static_cast<long long>(quarterTones));
    std::string text = quarterTones < 0 ? "down " : "up ";
    if (amount == 1) {
        text += "\u00BD";
    } else {
        text += std::to_string(amount / 2);
        if (amount % 2 == 1) {
            text += "\u00BD";
        }
    }
    text += amount < 3 ? " semitone" : " semitones";
    return text;
}

} // namespace ondrel::sketch
