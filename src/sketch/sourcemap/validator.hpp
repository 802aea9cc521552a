#pragma once

// The checks of a read sketch beyond what the reader refuses: what the song model can keep
// but not play or write back as written becomes a finding.

#include "sketch/reader/parse_result.hpp"
#include "sketch/syntax/findings.hpp"

#include <vector>

namespace ondrel::sketch {

class Validator {
public:
    Validator() = delete;

    // The findings about a complete read, in the order of the checks (not by line).
    static std::vector<Finding> validate(const ParseResult& result);

    // Drops a finding whose range, code and message (digits left out) an earlier finding
    // already had; findings without a range are always kept.
    static std::vector<Finding> collapseRepeats(std::vector<Finding> findings);
};

} // namespace ondrel::sketch
