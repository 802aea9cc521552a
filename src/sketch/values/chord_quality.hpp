#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ondrel::sketch {

// Reads the quality text of a chord symbol (m7, maj9, 7.9-, sus4, 13^11 ...) into the
// chord's intervals above the root, in quarter tones.
struct ChordQualityParser {
    struct Added {
        int step = 0;
        int alteration = 0;
        friend bool operator==(const Added&, const Added&) = default;
    };

    struct Spec {
        std::optional<int> number;
        int numberAlteration = 0;
        bool minor = false;
        bool major = false;
        bool diminished = false;
        bool augmented = false;
        std::optional<int> sus;
        std::vector<Added> added;
        std::vector<int> removed;

        friend bool operator==(const Spec&, const Spec&) = default;

        // Quarter tones above the root, ascending.
        std::vector<int> intervals() const;
    };

    static std::optional<Spec> parse(std::string_view text);
    static std::optional<std::vector<int>> intervals(const std::optional<std::string>& quality);
    static const std::vector<int>& defaultIntervals();
};

} // namespace ondrel::sketch
