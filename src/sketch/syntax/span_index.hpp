#pragma once

// Where a syntax node or a token of one read stands in the sketch text. Built once per read
// from the text, the token list (comments included) and the parser's span table (node start
// position -> range of token indices), and then only read.
//
// Token-index ranges handed in are checked: one that does not lie inside the token list
// (or is empty where a token is needed) answers nothing instead of being read.

#include "sketch/syntax/line_table.hpp"
#include "sketch/syntax/span_table.hpp"
#include "sketch/values/int_range.hpp"
#include "sketch/syntax/token.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ondrel::sketch {

// The tokens of a range without comments: a view into the token list when no comment lies
// inside (the usual case), else into a filtered copy that it holds. Not to be copied.
class TokenRun {
public:
    TokenRun() = default;
    explicit TokenRun(std::span<const Token> inPlace) : tokens_(inPlace) {}
    explicit TokenRun(std::vector<Token> filtered) : copy_(std::move(filtered)), tokens_(copy_) {}
    TokenRun(TokenRun&& other) noexcept
        : copy_(std::move(other.copy_)), tokens_(copy_.empty() ? other.tokens_ : std::span<const Token>(copy_)) {}
    TokenRun(const TokenRun&) = delete;
    TokenRun& operator=(const TokenRun&) = delete;
    TokenRun& operator=(TokenRun&&) = delete;

    std::span<const Token> tokens() const { return tokens_; }
    operator std::span<const Token>() const { return tokens_; }  // NOLINT: a run reads as its tokens
    std::size_t size() const { return tokens_.size(); }
    bool empty() const { return tokens_.empty(); }
    const Token& operator[](std::size_t index) const { return tokens_[index]; }
    const Token& front() const { return tokens_.front(); }
    const Token& back() const { return tokens_.back(); }
    auto begin() const { return tokens_.begin(); }
    auto end() const { return tokens_.end(); }

private:
    std::vector<Token> copy_;
    std::span<const Token> tokens_;
};

struct SpanIndex {
    std::string text;
    LineTable lineTable;
    std::vector<Token> tokens;                           // in text order, comments included
    SpanTable spans;                                     // node start -> token indices

    SpanIndex(std::string text, std::vector<Token> tokens, SpanTable spans);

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
    // The same without copying them (see TokenRun).
    TokenRun tokenRun(IntRange tokenIndices) const;
    // The index of the token starting at the position (the later one of two), if any.
    std::optional<std::int64_t> tokenIndex(VdPosition position) const;
    // The 1-based line holding the offset (clamped into the text).
    std::int64_t line(std::int64_t offset) const;
    // The range (quotes included) of the quoted string of the first `name = "..."` whose name
    // token starts inside the given UTF-16 range.
    std::optional<IntRange> stringValueRange(std::string_view name, IntRange utf16Range) const;

    // Whether a token-index range lies inside the token list.
    bool holds(IntRange tokenIndices) const;

private:
    // How many comment tokens stand before each token (one more entry for the end).
    std::vector<std::uint32_t> commentsBefore_;
};

} // namespace ondrel::sketch
