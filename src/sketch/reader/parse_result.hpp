#pragma once

// The one read entry of the application: sketch text in, a complete parse result out.

#include "sketch/model/song.hpp"
#include "sketch/reader/read_options.hpp"
#include "sketch/sourcemap/source_map.hpp"
#include "sketch/syntax/findings.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ondrel::sketch {

struct ParseResult {
    std::string text;                                    // as given
    std::optional<Song> song;                            // absent when the read reported an error
    std::optional<SongHeader> header;
    std::optional<Form> form;
    std::map<std::string, TrackMetadata> trackMetadata;  // by track variable
    std::vector<Finding> findings;                       // ordered by line
    SourceMap sourceMap;
    std::map<std::int64_t, Key> writtenKeys;             // by section index
    ConversionNotes conversion;

    explicit ParseResult(std::string text);
};

// Orders findings by line, keeping the order of findings on one line.
void orderFindingsByLine(std::vector<Finding>& findings);

} // namespace ondrel::sketch
