#include "sketch/plan/sketch_settings.hpp"

#include "sketch/text/unicode_text.hpp"

#include <vector>

namespace ondrel::sketch {

std::map<std::string, std::string> parseSketchSettings(std::string_view text) {
    // Whole characters, so that a letter with its combining marks is never split.
    const std::vector<std::string> chars = text::characterTexts(text);
    const std::size_t n = chars.size();
    const auto join = [&](std::size_t from, std::size_t to) {
        std::string out;
        for (std::size_t k = from; k < to; ++k) out += chars[k];
        return out;
    };
    std::map<std::string, std::string> settings;
    std::size_t i = 0;
    while (true) {
        while (i < n && chars[i] == " ") ++i;
        if (i >= n) break;
        std::size_t keyEnd = i;
        while (keyEnd < n && chars[keyEnd] != "=" && chars[keyEnd] != " ") ++keyEnd;
        if (keyEnd >= n) break;
        if (chars[keyEnd] == " ") {
            i = keyEnd;
            continue;
        }
        std::string key = join(i, keyEnd);
        std::size_t valueStart = keyEnd + 1;
        std::string value;
        if (valueStart < n && chars[valueStart] == "\"") {
            std::size_t close = valueStart + 1;
            while (close < n && chars[close] != "\"") ++close;
            value = join(valueStart + 1, close);
            i = close < n ? close + 1 : n;
        } else {
            std::size_t end = valueStart;
            while (end < n && chars[end] != " ") ++end;
            value = join(valueStart, end);
            i = end;
        }
        settings[std::move(key)] = std::move(value);
    }
    return settings;
}

} // namespace ondrel::sketch
