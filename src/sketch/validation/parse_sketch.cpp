#include "sketch/validation/parse_sketch.hpp"

#include "sketch/reader/song_builder.hpp"
#include "sketch/validation/validator.hpp"

namespace ondrel::sketch {

ParseResult parseSketch(std::string_view text, ReadOptions options) {
    ParseResult result = SongBuilder::read(text, options);
    std::vector<Finding> checks = Validator::validate(result);
    if (checks.empty()) return result;
    result.findings.insert(result.findings.end(), std::make_move_iterator(checks.begin()),
                           std::make_move_iterator(checks.end()));
    orderFindingsByLine(result.findings);
    return result;
}

} // namespace ondrel::sketch
