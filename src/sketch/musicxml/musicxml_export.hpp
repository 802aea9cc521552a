#pragma once

// What writing a song as MusicXML gives: the document and the report of what it left out.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ondrel::sketch {

struct MusicXMLReport {
    struct Entry {
        std::optional<std::string> track; // the track variable concerned
        std::optional<std::int64_t> bar;  // the bar number concerned
        std::string text;                 // what was left out and why

        bool operator==(const Entry&) const = default;
    };

    std::vector<Entry> entries;

    bool operator==(const MusicXMLReport&) const = default;
};

struct MusicXMLExport {
    std::string text;
    MusicXMLReport report;

    bool operator==(const MusicXMLExport&) const = default;
};

} // namespace ondrel::sketch
