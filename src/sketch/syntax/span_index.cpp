#include "sketch/syntax/span_index.hpp"

#include "sketch/syntax/source_name.hpp"

#include <algorithm>
#include <iterator>

namespace ondrel::sketch {

namespace {

bool isCommentToken(const Token& t) { return t.is<Token::Kind::Comment>() || t.is<Token::Kind::PlainComment>(); }

} // namespace

SpanIndex::SpanIndex(std::string source, std::vector<Token> allTokens, SpanTable spanTable)
    : text(std::move(source)), lineTable(text), tokens(std::move(allTokens)),
      spans(std::move(spanTable)) {
    spans.seal();
    commentsBefore_.reserve(tokens.size() + 1);
    std::uint32_t comments = 0;
    for (const Token& token : tokens) {
        commentsBefore_.push_back(comments);
        if (isCommentToken(token)) ++comments;
    }
    commentsBefore_.push_back(comments);
}

std::optional<std::int64_t> SpanIndex::tokenIndex(VdPosition position) const {
    // Tokens stand in text order, so their positions ascend.
    const auto after = std::upper_bound(tokens.begin(), tokens.end(), position,
                                        [](const VdPosition& p, const Token& t) { return p < t.position(); });
    if (after == tokens.begin() || std::prev(after)->position() != position) return std::nullopt;
    return static_cast<std::int64_t>(std::prev(after) - tokens.begin());
}

bool SpanIndex::holds(IntRange r) const {
    return r.lowerBound >= 0 && r.lowerBound <= r.upperBound &&
           r.upperBound <= static_cast<std::int64_t>(tokens.size());
}

std::optional<IntRange> SpanIndex::tokenRange(VdPosition position) const {
    if (const IntRange* span = spans.find(position)) {
        return *span;
    }
    if (const auto token = tokenIndex(position)) {
        return IntRange{*token, *token + 1};
    }
    return std::nullopt;
}

std::optional<IntRange> SpanIndex::range(VdPosition position) const {
    const std::optional<IntRange> t = tokenRange(position);
    return t ? textRange(*t) : std::nullopt;
}

std::optional<IntRange> SpanIndex::textRange(IntRange r) const {
    if (!holds(r) || r.isEmpty()) {
        return std::nullopt;
    }
    return IntRange{tokens[static_cast<std::size_t>(r.lowerBound)].utf16Range.lowerBound,
                    tokens[static_cast<std::size_t>(r.upperBound - 1)].utf16Range.upperBound};
}

std::optional<IntRange> SpanIndex::tokenTextRange(VdPosition position) const {
    const auto token = tokenIndex(position);
    if (!token) {
        return std::nullopt;
    }
    return tokens[static_cast<std::size_t>(*token)].utf16Range;
}

std::vector<Token> SpanIndex::tokensIn(IntRange r) const {
    std::vector<Token> out;
    if (!holds(r)) {
        return out;
    }
    for (std::int64_t i = r.lowerBound; i < r.upperBound; ++i) {
        const Token& t = tokens[static_cast<std::size_t>(i)];
        if (!t.is<Token::Kind::Comment>() && !t.is<Token::Kind::PlainComment>()) {
            out.push_back(t);
        }
    }
    return out;
}

TokenRun SpanIndex::tokenRun(IntRange r) const {
    if (!holds(r)) {
        return TokenRun();
    }
    const auto lower = static_cast<std::size_t>(r.lowerBound);
    const auto upper = static_cast<std::size_t>(r.upperBound);
    if (commentsBefore_[lower] == commentsBefore_[upper]) {
        return TokenRun(std::span<const Token>(tokens).subspan(lower, upper - lower));
    }
    return TokenRun(tokensIn(r));
}

std::int64_t SpanIndex::line(std::int64_t offset) const { return lineTable.line(offset); }

std::optional<IntRange> SpanIndex::stringValueRange(std::string_view name, IntRange r) const {
    std::vector<const Token*> inside;
    for (const Token& t : tokens) {
        if (t.utf16Range.lowerBound >= r.lowerBound && t.utf16Range.lowerBound < r.upperBound) {
            inside.push_back(&t);
        }
    }
    for (std::size_t k = 0; k + 2 < inside.size(); ++k) {
        const auto* word = inside[k]->get<Token::Kind::Word>();
        if (word != nullptr && sameSourceName(word->text, name) &&
            inside[k + 1]->is<Token::Kind::Equals>() && inside[k + 2]->is<Token::Kind::String>()) {
            return inside[k + 2]->utf16Range;
        }
    }
    return std::nullopt;
}

} // namespace ondrel::sketch
