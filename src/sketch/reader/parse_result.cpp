#include "sketch/reader/parse_result.hpp"


#include <algorithm>

namespace ondrel::sketch {

ParseResult::ParseResult(std::string text)
    : text(text), sourceMap{LineTable(std::move(text)), {}, {}, {}, {}, {}, {}} {}

void orderFindingsByLine(std::vector<Finding>& findings) {
    std::stable_sort(findings.begin(), findings.end(),
                     [](const Finding& a, const Finding& b) { return a.line < b.line; });
}

} // namespace ondrel::sketch
