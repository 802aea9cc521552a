#pragma once

// Where a syntax node or a token of one read stands in the sketch text. Built once per read
// from the text, the token list (comments included) and the parser's span table (node start
// position -> range of token indices), and then only read.
//
// Token-index ranges handed in are checked: one that does not lie inside the token list
// (or is empty where a token is needed) answers nothing instead of being read.

#include "sketch/sourcemap/line_table.hpp"
#include "sketch/syntax/int_range.hpp"
#include "sketch/syntax/token.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ondrel::sketch {

struct SpanIndex {
    std::string text;
    LineTable lineTable;
    std::vector<Token> tokens;                           // in text order, comments included
    std::unordered_map<VdPosition, IntRange> spans;      // node start -> token indices
    std::unordered_map<VdPosition, std::int64_t> tokenAt;  // token start -> its index (the later one)

    SpanIndex(std::string text, std::vector<Token> tokens,
              std::unordered_map<VdPosition, IntRange> spans);

    // The token indices of the node starting there, else of the single token starting there.
    std::optional<IntRange> tokenRange(VdPosition position) const;
    // The UTF-16 range of what tokenRange finds.
    std::optional<IntRange> range(VdPosition position) const;
    // From the start of the first token to the end of the last; none unless the range is
    // non-empty and inside the token list.
    std::optional<IntRange> textRange(IntRange tokenIndices) const;
    // The UTF-16 range of the single token starting there (node spans not consulted).
    std::optional<IntRange> tokenTextRange(VdPosition position) const;
    // The tokens of the range in order without comments; empty for a range outside the list.
    std::vector<Token> tokensIn(IntRange tokenIndices) const;
    // The 1-based line holding the offset (clamped into the text).
    std::int64_t line(std::int64_t offset) const;
    // The range (quotes included) of the quoted string of the first `name = "..."` whose name
    // token starts inside the given UTF-16 range.
    std::optional<IntRange> stringValueRange(std::string_view name, IntRange utf16Range) const;

    // Whether a token-index range lies inside the token list.
    bool holds(IntRange tokenIndices) const;
};

} // namespace ondrel::sketch
