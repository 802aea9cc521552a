#include "sketch/sourcemap/span_index.hpp"

#include "sketch/sourcemap/source_name.hpp"

namespace ondrel::sketch {

SpanIndex::SpanIndex(std::string source, std::vector<Token> allTokens,
                     std::unordered_map<VdPosition, IntRange> spanTable)
    : text(std::move(source)), lineTable(text), tokens(std::move(allTokens)),
      spans(std::move(spanTable)) {
    tokenAt.reserve(tokens.size());
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        tokenAt.insert_or_assign(tokens[i].position(), static_cast<std::int64_t>(i));
    }
}

bool SpanIndex::holds(IntRange r) const {
    return r.lowerBound >= 0 && r.lowerBound <= r.upperBound &&
           r.upperBound <= static_cast<std::int64_t>(tokens.size());
}

std::optional<IntRange> SpanIndex::tokenRange(VdPosition position) const {
    if (const auto span = spans.find(position); span != spans.end()) {
        return span->second;
    }
    if (const auto token = tokenAt.find(position); token != tokenAt.end()) {
        return IntRange{token->second, token->second + 1};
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
    const auto token = tokenAt.find(position);
    if (token == tokenAt.end()) {
        return std::nullopt;
    }
    return tokens[static_cast<std::size_t>(token->second)].utf16Range;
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
