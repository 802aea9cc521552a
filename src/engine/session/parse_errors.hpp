#pragma once

#include "sketch/reader/parse_result.hpp"

#include <algorithm>

namespace ondrel::engine {

// Whether a parse holds at least one finding of severity error; warnings and information
// never count.
inline bool hasErrors(const sketch::ParseResult& parse) {
    return std::any_of(parse.findings.begin(), parse.findings.end(),
                       [](const sketch::Finding& finding) { return finding.severity == sketch::Severity::error; });
}

} // namespace ondrel::engine
