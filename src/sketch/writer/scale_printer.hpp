#pragma once

#include "sketch/chords/scale_chords.hpp"
#include "sketch/pitch/scale.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ondrel::sketch {

// Writes the Markdown scale reference of a library and one-line scale summaries.
struct ScalePrinter {
    // The command that rebuilds the reference file from the built-in library.
    static const std::string& regenerationCommand();

    // One summary line per scale, each ending in a line feed.
    static std::string summary(const std::vector<Scale>& scales);
    static std::string summaryLine(const Scale& scale);

    // The fixed head of the reference (46 lines).
    static std::vector<std::string> header(std::int64_t scaleCount);
    // Three table lines for the slots from..to-1.
    static std::vector<std::string> slotTable(std::int64_t from, std::int64_t to);
    // The default name of a slot, without octave marks.
    static std::string homeName(std::int64_t home);
    // The text after "- key: ".
    static std::string keyText(const Scale& scale);
    static std::vector<std::string> entry(const Scale& scale);
    static std::vector<std::string> formLines(std::string_view label, std::uint32_t mask, const Scale& scale,
                                              std::int64_t root);
    static std::optional<std::string> degreeChordLine(const Scale& scale);
    static std::string chordText(const DegreeChord& chord, const Scale& scale, std::int64_t root);
};

} // namespace ondrel::sketch
