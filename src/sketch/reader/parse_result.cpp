#include "sketch/reader/parse_result.hpp"

#include "sketch/reader/song_builder.hpp"
#include "sketch/sourcemap/validator.hpp"

#include <algorithm>

namespace ondrel::sketch {

ParseResult::ParseResult(std::string text)
    : text(text), sourceMap{LineTable(std::move(text)), {}, {}, {}, {}, {}, {}} {}

void orderFindingsByLine(std::vector<Finding>& findings) {
    std::stable_sort(findings.begin(), findings.end(),
                     [](const Finding& a, const Finding& b) { return a.line < b.line; });
}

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
