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
        : text_(text), chars_(text::characters(text)), options_(options) {
        tokens_.reserve(chars_.size() / 3 + 8);
    }

    std::vector<Token> run() {
        while (i_ < chars_.size()) {
            start_ = i_;
            startOffset_ = offset_;
            startLine_ = line_;
            startColumn_ = column_;
            try {
                readItem();
            } catch (const Failure& failure) {
                if (!options_.lenient) {
                    throw DialectSyntaxError(failure.line, failure.column, failure.message);
                }
                if (i_ == start_) advance();
                emit(Token::Kind::error());
            }
        }
        return std::move(tokens_);
    }

private:
    std::string_view text_;
    std::vector<text::CharacterSpan> chars_;
    Tokenizer::Options options_;
    std::vector<Token> tokens_;
    std::vector<std::string_view> views_;  // the characters as text, made for lyric blocks
    std::size_t i_ = 0;
    std::int64_t offset_ = 0;
    std::int64_t line_ = 1;
    std::int64_t column_ = 1;
    std::int64_t lastEnd_ = -1;
    std::size_t start_ = 0;
    std::int64_t startOffset_ = 0;
    std::int64_t startLine_ = 1;
    std::int64_t startColumn_ = 1;

    // The scalar of a character made of one scalar, else notSingle.
    char32_t at(std::size_t k) const {
        if (k >= chars_.size() || chars_[k].scalarLength != 1) return notSingle;
        return chars_[k].firstScalar;
    }
    char32_t cur() const { return at(i_); }
    bool atEnd() const { return i_ >= chars_.size(); }
    std::string_view charText(std::size_t k) const { return chars_[k].in(text_); }

    static bool asciiLetter(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }
    static bool asciiDigit(char32_t c) { return c >= U'0' && c <= U'9'; }

    void advance() {
        const auto& c = chars_[i_];
        offset_ += static_cast<std::int64_t>(c.utf16Length);
        if (text::isLineBreak(c.firstScalar)) {
            ++line_;
            column_ = 1;
        } else {
            ++column_;
        }
        ++i_;
    }

    [[noreturn]] void failAtStart(std::string message) const {
        throw Failure{startLine_, startColumn_, std::move(message)};
    }

    void emit(Token::Kind kind) {
        Token t;
        t.kind = std::move(kind);
        t.line = startLine_;
        t.column = startColumn_;
        t.utf16Range = {startOffset_, offset_};
        t.glued = static_cast<std::int64_t>(start_) == lastEnd_;
        tokens_.push_back(std::move(t));
        lastEnd_ = static_cast<std::int64_t>(i_);
    }

    void emitComment(Token::Kind kind, bool isBarNumbers) {
        Token t;
        t.kind = std::move(kind);
        t.line = startLine_;
        t.column = startColumn_;
        t.utf16Range = {startOffset_, offset_};
        t.glued = false;
        t.isBarNumbers = isBarNumbers;
        tokens_.push_back(std::move(t));
    }

    void readItem() {
        const char32_t first = chars_[i_].firstScalar;
        if (text::isWhiteSpace(first)) {
            advance();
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
        if (c == U'<' && at(i_ + 1) == U'<') {
            advance();
            advance();
            emit(Token::Kind::lDouble());
            return;
        }
        if (c == U'>' && at(i_ + 1) == U'>') {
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
        std::string ch(charText(i_));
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
        std::string digits;
        while (asciiDigit(cur())) {
            digits += static_cast<char>(cur());
            advance();
        }
        std::uint64_t value = 0;
        const std::uint64_t limit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
        for (char d : digits) {
            const auto digit = static_cast<std::uint64_t>(d - '0');
            if (value > (limit - digit) / 10) failAtStart("Number too large: " + digits);
            value = value * 10 + digit;
        }
        emit(Token::Kind::number(static_cast<std::int64_t>(value)));
    }

    void readWord() {
        std::string word;
        while (asciiLetter(cur())) {
            word += static_cast<char>(cur());
            advance();
        }
        while (cur() == U'\'' || cur() == U',') {
            word += static_cast<char>(cur());
            advance();
        }
        if (cur() == U'?' || cur() == U'!') {
            word += static_cast<char>(cur());
            advance();
        }
        emit(Token::Kind::word(std::move(word)));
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
        std::string name;
        for (;;) {
            const char32_t n = cur();
            if (asciiLetter(n) || n == U'_' || (n == U'-' && asciiLetter(at(i_ + 1)))) {
                name += static_cast<char>(n);
                advance();
            } else {
                break;
            }
        }
        emit(Token::Kind::command(std::move(name)));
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
                    content += charText(i_);
                }
                advance();
                continue;
            }
            content += charText(i_);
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
            else if (cur() == U'#' && at(i_ + 1) == U'(') {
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
        const std::size_t begin = chars_[start_].byteOffset;
        const std::size_t end = atEnd() ? text_.size() : chars_[i_].byteOffset;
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
                while (!atEnd() && !text::isLineBreak(chars_[i_].firstScalar)) advance();
            } else if (c == U'#' && at(i_ + 1) == U'\\') {
                advance();
                advance();
                if (!atEnd()) advance();
            } else {
                advance();
            }
        }
    }

    void readComment() {
        if (at(i_ + 1) == U'{') {
            advance();
            advance();
            for (;;) {
                if (atEnd()) failAtStart("Unterminated block comment");
                if (cur() == U'%' && at(i_ + 1) == U'}') {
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
        const std::size_t begin = atEnd() ? text_.size() : chars_[i_].byteOffset;
        while (!atEnd() && !text::isLineBreak(chars_[i_].firstScalar)) advance();
        const std::size_t end = atEnd() ? text_.size() : chars_[i_].byteOffset;
        const std::string_view body = text_.substr(begin, end - begin);
        const std::string trimmedBody = trimmed(body, true);
        constexpr std::string_view prefix = "sketch:";
        if (trimmedBody.starts_with(prefix) &&
            (trimmedBody.size() == prefix.size() ||
             text::characterIndexOfByte(trimmedBody, prefix.size()) == prefix.size())) {
            std::string payload = trimmed(std::string_view(trimmedBody).substr(prefix.size()), true);
            emitComment(Token::Kind::comment(DialectComment::Kind::sketch(std::move(payload))), false);
            return;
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
        if (views_.empty()) {
            views_.reserve(chars_.size());
            for (const auto& c : chars_) views_.push_back(c.in(text_));
        }
        const auto close = matchingCloseBrace(views_, i_ + 1);
        if (!close) {
            while (!atEnd()) advance();
            failAtStart("Unclosed '{' in lyrics");
        }
        advance();
        emit(Token::Kind::lbrace());
        start_ = i_;
        startOffset_ = offset_;
        startLine_ = line_;
        startColumn_ = column_;
        while (i_ < *close) advance();
        const std::size_t begin = chars_[start_].byteOffset;
        const std::size_t end = chars_[i_].byteOffset;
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
