#include "sketch/syntax/token.hpp"

#include "sketch/text/unicode_text.hpp"

#include <type_traits>

namespace ondrel::sketch {

std::string VdPosition::description() const {
    return std::to_string(line) + ":" + std::to_string(column);
}

DialectSyntaxError::DialectSyntaxError(std::int64_t line, std::int64_t column, std::string message)
    : line(line), column(column), message(std::move(message)) {
    what_ = errorDescription();
}

std::string DialectSyntaxError::errorDescription() const {
    return std::to_string(line) + ":" + std::to_string(column) + ": " + message;
}

const char* DialectSyntaxError::what() const noexcept { return what_.c_str(); }

std::string Token::Kind::sourceText() const {
    return std::visit(
        [](const auto& c) -> std::string {
            using C = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<C, Command>) return "\\" + c.name;
            else if constexpr (std::is_same_v<C, Word>) return c.text;
            else if constexpr (std::is_same_v<C, String>) {
                std::string out = "\"";
                for (char ch : c.text) {
                    switch (ch) {
                    case '\\': out += "\\\\"; break;
                    case '"': out += "\\\""; break;
                    case '\n': out += "\\n"; break;
                    case '\t': out += "\\t"; break;
                    default: out += ch;
                    }
                }
                return out + "\"";
            } else if constexpr (std::is_same_v<C, Number>) return std::to_string(c.value);
            else if constexpr (std::is_same_v<C, Scheme>) return c.text;
            else if constexpr (std::is_same_v<C, LyricText>) return c.text;
            else if constexpr (std::is_same_v<C, Lbrace>) return "{";
            else if constexpr (std::is_same_v<C, Rbrace>) return "}";
            else if constexpr (std::is_same_v<C, LDouble>) return "<<";
            else if constexpr (std::is_same_v<C, RDouble>) return ">>";
            else if constexpr (std::is_same_v<C, Langle>) return "<";
            else if constexpr (std::is_same_v<C, Rangle>) return ">";
            else if constexpr (std::is_same_v<C, Bar>) return "|";
            else if constexpr (std::is_same_v<C, Equals>) return "=";
            else if constexpr (std::is_same_v<C, Tilde>) return "~";
            else if constexpr (std::is_same_v<C, Dot>) return ".";
            else if constexpr (std::is_same_v<C, Star>) return "*";
            else if constexpr (std::is_same_v<C, Slash>) return "/";
            else if constexpr (std::is_same_v<C, Comma>) return ",";
            else if constexpr (std::is_same_v<C, Apostrophe>) return "'";
            else if constexpr (std::is_same_v<C, Colon>) return ":";
            else if constexpr (std::is_same_v<C, Minus>) return "-";
            else if constexpr (std::is_same_v<C, Plus>) return "+";
            else if constexpr (std::is_same_v<C, Caret>) return "^";
            else if constexpr (std::is_same_v<C, Underscore>) return "_";
            else if constexpr (std::is_same_v<C, Bang>) return "!";
            else if constexpr (std::is_same_v<C, SlurOpen>) return "(";
            else if constexpr (std::is_same_v<C, SlurClose>) return ")";
            else if constexpr (std::is_same_v<C, BeamOpen>) return "[";
            else if constexpr (std::is_same_v<C, BeamClose>) return "]";
            else if constexpr (std::is_same_v<C, PhraseOpen>) return "\\(";
            else if constexpr (std::is_same_v<C, PhraseClose>) return "\\)";
            else if constexpr (std::is_same_v<C, Crescendo>) return "\\<";
            else if constexpr (std::is_same_v<C, Decrescendo>) return "\\>";
            else if constexpr (std::is_same_v<C, SpanEnd>) return "\\!";
            else if constexpr (std::is_same_v<C, VoiceSeparator>) return "\\\\";
            else return "";  // comment, error, plainComment
        },
        value);
}

std::string Token::sourceText(std::span<const Token> tokens) {
    std::string out;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (i > 0 && !tokens[i].glued) out += ' ';
        out += tokens[i].kind.sourceText();
    }
    return out;
}

Token::ByteRange Token::stringRange(std::string_view text) const {
    const auto lower = text::byteOffsetOfUtf16(text, static_cast<std::size_t>(utf16Range.lowerBound));
    const auto upper = text::byteOffsetOfUtf16(text, static_cast<std::size_t>(utf16Range.upperBound));
    const std::size_t begin = lower.value_or(text.size());
    const std::size_t end = upper.value_or(text.size());
    return {begin, end < begin ? begin : end};
}

} // namespace ondrel::sketch
