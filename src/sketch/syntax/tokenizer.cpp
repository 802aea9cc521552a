#include "sketch/syntax/tokenizer.hpp"

#include "sketch/model/matching_close_brace.hpp"
#include "sketch/pitch/blank_trimming.hpp"
#include "sketch/text/unicode_text.hpp"

#include <limits>

namespace ondrel::sketch {

namespace {

constexpr char32_t notSingle = 0x110000;

// A reading failure: the message and where it is reported.
struct Failure {
    std::int64_t line;
    std::int64_t column;
    std::string message;
};

class SourceReader {
public:
    SourceReader(std::string_view text, Tokenizer::Options options)
        : text_(text), stream_(text), options_(options) {
        // About one token for every three bytes of music; the list grows past that if need be.
        tokens_.reserve(text.size() / 3 + 8);
    }

    std::vector<Token> run() {
        while (!atEnd()) {
            startByte_ = here().byteOffset;
            startOffset_ = offset();
            startLine_ = line_;
            startColumn_ = column_;
            try {
                readItem();
            } catch (const Failure& failure) {
                if (!options_.lenient) {
                    throw DialectSyntaxError(failure.line, failure.column, failure.message);
                }
                if (here().byteOffset == startByte_) advance();
                emit(Token::Kind::error());
            }
        }
        return std::move(tokens_);
    }

private:
    std::string_view text_;
    text::CharacterStream stream_;
    Tokenizer::Options options_;
    std::vector<Token> tokens_;
    std::int64_t line_ = 1;
    std::int64_t column_ = 1;
    std::size_t lastEndByte_ = std::string_view::npos;
    std::size_t startByte_ = 0;
    std::int64_t startOffset_ = 0;
    std::int64_t startLine_ = 1;
    std::int64_t startColumn_ = 1;

    const text::CharacterSpan& here() const { return stream_.current(); }
    std::int64_t offset() const { return static_cast<std::int64_t>(here().utf16Offset); }
    // The scalar of a character made of one scalar, else notSingle.
    static char32_t single(const text::CharacterSpan& c) {
        return c.byteLength == 0 || c.scalarLength != 1 ? notSingle : c.firstScalar;
    }
    char32_t cur() const { return single(here()); }
    char32_t peek() const { return single(stream_.next()); }
    bool atEnd() const { return stream_.atEnd(); }
    std::string_view charText() const { return here().in(text_); }
    std::size_t byteHere() const { return atEnd() ? text_.size() : here().byteOffset; }

    static bool asciiLetter(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }
    static bool asciiDigit(char32_t c) { return c >= U'0' && c <= U'9'; }

    // Passes plain ASCII characters on one line (the test must refuse line breaks).
    template <typename Test>
    void skipOnLine(Test test) {
        column_ += static_cast<std::int64_t>(stream_.skipAscii(test));
    }

    void advance() {
        if (text::isLineBreak(here().firstScalar)) {
            ++line_;
            column_ = 1;
        } else {
            ++column_;
        }
        stream_.advance();
    }

    [[noreturn]] void failAtStart(std::string message) const {
        throw Failure{startLine_, startColumn_, std::move(message)};
    }

    void emit(Token::Kind&& kind) {
        const bool glued = startByte_ == lastEndByte_;
        tokens_.emplace_back(std::move(kind), startLine_, startColumn_, IntRange{startOffset_, offset()}, glued);
        lastEndByte_ = byteHere();
    }

    void emitComment(Token::Kind&& kind, bool isBarNumbers) {
        tokens_.emplace_back(std::move(kind), startLine_, startColumn_, IntRange{startOffset_, offset()}, false,
                             isBarNumbers);
    }

    void readItem() {
        if (text::isWhiteSpace(here().firstScalar)) {
            do {
                skipOnLine([](unsigned char b) { return b == ' ' || b == '\t'; });
                if (atEnd() || !text::isWhiteSpace(here().firstScalar)) break;
                advance();
            } while (!atEnd() && text::isWhiteSpace(here().firstScalar));
            return;
        }
        const char32_t c = cur();
        switch (c) {
        case U'%': readComment(); return;
        case U'\\': readBackslash(); return;
        case U'"': {
            std::string content = readString();
            emit(Token::Kind::string(std::move(content)));
            return;
        }
        case U'#': readScheme(); return;
        default: break;
        }
        if (asciiDigit(c)) {
            readNumber();
            return;
        }
        if (asciiLetter(c)) {
            readWord();
            return;
        }
        if (c == U'<' && peek() == U'<') {
            advance();
            advance();
            emit(Token::Kind::lDouble());
            return;
        }
        if (c == U'>' && peek() == U'>') {
            advance();
            advance();
            emit(Token::Kind::rDouble());
            return;
        }
        if (c == U'{' && opensLyricBlock()) {
            readLyricBlock();
            return;
        }
        if (auto kind = punctuation(c)) {
            advance();
            emit(std::move(*kind));
            return;
        }
        std::string ch(charText());
        advance();
        failAtStart("Unexpected character '" + ch + "'");
    }

    static std::optional<Token::Kind> punctuation(char32_t c) {
        switch (c) {
        case U'{': return Token::Kind::lbrace();
        case U'}': return Token::Kind::rbrace();
        case U'<': return Token::Kind::langle();
        case U'>': return Token::Kind::rangle();
        case U'|': return Token::Kind::bar();
        case U'=': return Token::Kind::equals();
        case U'~': return Token::Kind::tilde();
        case U'.': return Token::Kind::dot();
        case U'*': return Token::Kind::star();
        case U'/': return Token::Kind::slash();
        case U',': return Token::Kind::comma();
        case U'\'': return Token::Kind::apostrophe();
        case U':': return Token::Kind::colon();
        case U'-': return Token::Kind::minus();
        case U'+': return Token::Kind::plus();
        case U'^': return Token::Kind::caret();
        case U'_': return Token::Kind::underscore();
        case U'!': return Token::Kind::bang();
        case U'(': return Token::Kind::slurOpen();
        case U')': return Token::Kind::slurClose();
        case U'[': return Token::Kind::beamOpen();
        case U']': return Token::Kind::beamClose();
        default: return std::nullopt;
        }
    }

    void readNumber() {
        const std::size_t begin = byteHere();
        skipOnLine([](unsigned char b) { return b >= '0' && b <= '9'; });
        const std::string_view digits = text_.substr(begin, byteHere() - begin);
        std::uint64_t value = 0;
        const std::uint64_t limit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
        for (char d : digits) {
            const auto digit = static_cast<std::uint64_t>(d - '0');
            if (value > (limit - digit) / 10) failAtStart("Number too large: " + std::string(digits));
            value = value * 10 + digit;
        }
        emit(Token::Kind::number(static_cast<std::int64_t>(value)));
    }

    void readWord() {
        const std::size_t begin = byteHere();
        skipOnLine([](unsigned char b) { return asciiLetter(b); });
        skipOnLine([](unsigned char b) { return b == '\'' || b == ','; });
        if (cur() == U'?' || cur() == U'!') advance();
        emit(Token::Kind::word(std::string(text_.substr(begin, byteHere() - begin))));
    }

    void readBackslash() {
        advance();
        const char32_t c = cur();
        switch (c) {
        case U'\\': advance(); emit(Token::Kind::voiceSeparator()); return;
        case U'+': advance(); emit(Token::Kind::command("+")); return;
        case U'(': advance(); emit(Token::Kind::phraseOpen()); return;
        case U')': advance(); emit(Token::Kind::phraseClose()); return;
        case U'<': advance(); emit(Token::Kind::crescendo()); return;
        case U'>': advance(); emit(Token::Kind::decrescendo()); return;
        case U'!': advance(); emit(Token::Kind::spanEnd()); return;
        default: break;
        }
        if (!asciiLetter(c)) failAtStart("Unexpected backslash");
        const std::size_t begin = byteHere();
        for (;;) {
            skipOnLine([](unsigned char b) { return asciiLetter(b) || b == '_'; });
            if (cur() == U'-' && asciiLetter(peek())) {
                advance();
            } else {
                break;
            }
        }
        emit(Token::Kind::command(std::string(text_.substr(begin, byteHere() - begin))));
    }

    // Reads a double-quoted string at the current quote and returns its content.
    std::string readString() {
        const std::int64_t quoteLine = line_;
        const std::int64_t quoteColumn = column_;
        advance();
        std::string content;
        for (;;) {
            if (atEnd()) throw Failure{quoteLine, quoteColumn, "Unterminated string"};
            const char32_t c = cur();
            if (c == U'"') {
                advance();
                return content;
            }
            if (c == U'\\') {
                advance();
                if (atEnd()) throw Failure{quoteLine, quoteColumn, "Unterminated string"};
                switch (cur()) {
                case U'"': content += '"'; break;
                case U'\\': content += '\\'; break;
                case U'n': content += '\n'; break;
                case U't': content += '\t'; break;
                default:
                    content += '\\';
                    content += charText();
                }
                advance();
                continue;
            }
            content += charText();
            advance();
        }
    }

    void readScheme() {
        advance();
        if (atEnd()) failAtStart("Dangling '#'");
        const char32_t c = cur();
        bool atom = false;
        if (c == U'(') {
            readParenthesised();
        } else if (c == U'`') {
            advance();
            if (cur() == U'(') readParenthesised();
            else failAtStart("Dangling '#`'");
        } else if (c == U'#') {
            advance();
            atom = true;
        } else if (c == U'\'') {
            advance();
            if (cur() == U'(') readParenthesised();
            else if (cur() == U'#' && peek() == U'(') {
                advance();
                readParenthesised();
            } else {
                atom = true;
            }
        } else {
            atom = true;
        }
        if (atom) {
            for (char32_t a = cur(); asciiLetter(a) || asciiDigit(a) || a == U'-' || a == U'_' || a == U'.';
                 a = cur()) {
                advance();
            }
        }
        const std::size_t begin = startByte_;
        const std::size_t end = byteHere();
        emit(Token::Kind::scheme(std::string(text_.substr(begin, end - begin))));
    }

    void readParenthesised() {
        long depth = 0;
        for (;;) {
            if (atEnd()) failAtStart("Unbalanced Scheme expression");
            const char32_t c = cur();
            if (c == U'(') {
                advance();
                ++depth;
            } else if (c == U')') {
                advance();
                if (depth == 1) return;
                --depth;
            } else if (c == U'"') {
                readString();
            } else if (c == U';') {
                while (!atEnd() && !text::isLineBreak(here().firstScalar)) advance();
            } else if (c == U'#' && peek() == U'\\') {
                advance();
                advance();
                if (!atEnd()) advance();
            } else {
                advance();
            }
        }
    }

    void readComment() {
        if (peek() == U'{') {
            advance();
            advance();
            for (;;) {
                if (atEnd()) failAtStart("Unterminated block comment");
                if (cur() == U'%' && peek() == U'}') {
                    advance();
                    advance();
                    break;
                }
                advance();
            }
            if (options_.keepPlainComments) emitComment(Token::Kind::plainComment(), false);
            return;
        }
        advance();
        const std::size_t begin = byteHere();
        while (!atEnd() && !text::isLineBreak(here().firstScalar)) {
            skipOnLine([](unsigned char b) { return !text::isLineBreak(b); });
            if (!atEnd() && !text::isLineBreak(here().firstScalar)) advance();
        }
        const std::size_t end = byteHere();
        const std::string_view body = text_.substr(begin, end - begin);
        constexpr std::string_view prefix = "sketch:";
        const auto first = firstNonBlankIndex(body, true);
        if (first && body.substr(*first).starts_with(prefix)) {
            const std::string trimmedBody = trimmed(body, true);
            if (trimmedBody.size() == prefix.size() ||
                text::characterIndexOfByte(trimmedBody, prefix.size()) == prefix.size()) {
                std::string payload = trimmed(std::string_view(trimmedBody).substr(prefix.size()), true);
                emitComment(Token::Kind::comment(DialectComment::Kind::sketch(std::move(payload))), false);
                return;
            }
        }
        if (options_.keepPlainComments) {
            emitComment(Token::Kind::plainComment(), Tokenizer::isBarNumberText(body));
        }
    }

    bool opensLyricBlock() const {
        const Token* last = nullptr;
        const Token* beforeLast = nullptr;
        for (auto it = tokens_.rbegin(); it != tokens_.rend(); ++it) {
            if (it->is<Token::Kind::Comment>() || it->is<Token::Kind::PlainComment>()) continue;
            if (!last) {
                last = &*it;
            } else {
                beforeLast = &*it;
                break;
            }
        }
        if (!last) return false;
        if (const auto* command = last->get<Token::Kind::Command>()) {
            return command->name == "lyricmode" || command->name == "addlyrics";
        }
        if (last->is<Token::Kind::String>() && beforeLast) {
            const auto* command = beforeLast->get<Token::Kind::Command>();
            return command && command->name == "lyricsto";
        }
        return false;
    }

    void readLyricBlock() {
        // The braces are matched over the characters from here on, made for this block only.
        const std::size_t from = byteHere();
        const std::vector<std::size_t> bounds = text::characterBoundaries(text_.substr(from));
        std::vector<std::string_view> views;
        views.reserve(bounds.size());
        for (std::size_t k = 0; k + 1 < bounds.size(); ++k) {
            views.push_back(text_.substr(from + bounds[k], bounds[k + 1] - bounds[k]));
        }
        const auto close = matchingCloseBrace(views, 1);
        if (!close) {
            while (!atEnd()) advance();
            failAtStart("Unclosed '{' in lyrics");
        }
        advance();
        emit(Token::Kind::lbrace());
        startByte_ = byteHere();
        startOffset_ = offset();
        startLine_ = line_;
        startColumn_ = column_;
        for (std::size_t k = 1; k < *close; ++k) advance();
        const std::size_t begin = startByte_;
        const std::size_t end = byteHere();
        emit(Token::Kind::lyricText(std::string(text_.substr(begin, end - begin))));
    }
};

} // namespace

std::vector<Token> Tokenizer::tokenize(std::string_view text, Options options) {
    if (text.empty()) return {};
    return SourceReader(text, options).run();
}

bool Tokenizer::isBarNumberText(std::string_view raw) {
    const std::string text = trimmed(raw, true);
    const std::string_view s = text;
    std::size_t p = 0;
    auto gap = [&] {
        while (p < s.size() && (s[p] == ' ' || s[p] == '\t')) ++p;
    };
    auto number = [&] {
        const std::size_t begin = p;
        while (p < s.size() && s[p] >= '0' && s[p] <= '9') ++p;
        return p > begin;
    };
    auto dash = [&] {
        if (p < s.size() && s[p] == '-') {
            ++p;
            return true;
        }
        if (s.substr(p).starts_with("\u2013")) {
            p += 3;
            return true;
        }
        return false;
    };
    auto range = [&] {
        if (!number()) return false;
        const std::size_t save = p;
        gap();
        if (dash()) {
            gap();
            if (!number()) return false;
        } else {
            p = save;
        }
        return true;
    };
    if (!range()) return false;
    for (;;) {
        const std::size_t save = p;
        gap();
        if (p < s.size() && s[p] == '/') {
            ++p;
            gap();
            if (!range()) return false;
        } else {
            p = save;
            break;
        }
    }
    gap();
    return p == s.size();
}

} // namespace ondrel::sketch
