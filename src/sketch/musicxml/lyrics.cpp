#include "sketch/musicxml/lyrics.hpp"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <memory>

namespace ondrel::sketch {

namespace {

// The text as extended grapheme clusters, each kept as its UTF-8 bytes.
std::vector<std::string> graphemes(std::string_view text) {
    std::vector<std::string> result;
    if (text.empty()) {
        return result;
    }
    const icu::UnicodeString unicode =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> breaker(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !breaker) {
        // Without break rules every code point stands alone.
        for (int32_t i = 0; i < unicode.length();) {
            const int32_t next = unicode.moveIndex32(i, 1);
            std::string piece;
            unicode.tempSubStringBetween(i, next).toUTF8String(piece);
            result.push_back(std::move(piece));
            i = next;
        }
        return result;
    }
    breaker->setText(unicode);
    int32_t start = breaker->first();
    for (int32_t end = breaker->next(); end != icu::BreakIterator::DONE; start = end, end = breaker->next()) {
        std::string piece;
        unicode.tempSubStringBetween(start, end).toUTF8String(piece);
        result.push_back(std::move(piece));
    }
    return result;
}

bool isWhiteSpace(const std::string& grapheme) {
    if (grapheme.empty()) {
        return false;
    }
    int32_t offset = 0;
    UChar32 c = 0;
    U8_NEXT(grapheme.data(), offset, static_cast<int32_t>(grapheme.size()), c);
    return c >= 0 && u_isUWhiteSpace(c);
}

bool isLineEnd(const std::string& grapheme) {
    return grapheme == "\n" || grapheme == "\r" || grapheme == "\r\n";
}

bool isBrace(const std::string& grapheme) { return grapheme == "{" || grapheme == "}"; }

class Reader {
public:
    explicit Reader(std::string_view text) : chars_(graphemes(text)) {}

    std::vector<std::pair<MusicXMLLyrics::Token, int>> read() {
        std::vector<std::pair<MusicXMLLyrics::Token, int>> tokens;
        while (i_ < chars_.size()) {
            const std::string& c = chars_[i_];
            const int start = static_cast<int>(i_);
            if (isWhiteSpace(c) || isBrace(c)) {
                ++i_;
            } else if (c == "%") {
                skipComment();
            } else if (c == "\"") {
                tokens.emplace_back(MusicXMLLyrics::Token::syllable(quoted()), start);
            } else if (c == "\\") {
                if (!skipCommand()) {
                    break;
                }
            } else {
                const std::string word = readWord();
                if (word == "--") {
                    tokens.emplace_back(MusicXMLLyrics::Token::hyphen(), start);
                } else if (word == "__") {
                    tokens.emplace_back(MusicXMLLyrics::Token::extender(), start);
                } else if (word == "_") {
                    tokens.emplace_back(MusicXMLLyrics::Token::skip(), start);
                } else {
                    tokens.emplace_back(MusicXMLLyrics::Token::syllable(word), start);
                }
            }
        }
        return tokens;
    }

private:
    bool atEnd() const { return i_ >= chars_.size(); }

    void skipComment() {
        ++i_; // "%"
        if (!atEnd() && chars_[i_] == "{") {
            ++i_;
            while (!atEnd()) {
                if (chars_[i_] == "%" && i_ + 1 < chars_.size() && chars_[i_ + 1] == "}") {
                    i_ += 2;
                    return;
                }
                ++i_;
            }
            return;
        }
        while (!atEnd() && !isLineEnd(chars_[i_])) {
            ++i_;
        }
    }

    // A double-quoted string from its opening quote; a backslash makes the next character
    // literal, and an unterminated string runs to the end of the text.
    std::string quoted() {
        ++i_; // opening quote
        std::string text;
        while (!atEnd()) {
            const std::string& c = chars_[i_];
            if (c == "\"") {
                ++i_;
                return text;
            }
            if (c == "\\" && i_ + 1 < chars_.size()) {
                text += chars_[i_ + 1];
                i_ += 2;
                continue;
            }
            text += c;
            ++i_;
        }
        return text;
    }

    std::string readWord() {
        std::string word;
        while (!atEnd() && !isWhiteSpace(chars_[i_]) && !isBrace(chars_[i_])) {
            word += chars_[i_];
            ++i_;
        }
        return word;
    }

    // Passes over a backslash command; false when a setting command has no "=" after it,
    // which ends the reading.
    bool skipCommand() {
        ++i_; // backslash
        const std::string name = readWord();
        if (name != "set" && name != "override") {
            return true;
        }
        while (!atEnd() && chars_[i_] != "=") {
            ++i_;
        }
        if (atEnd()) {
            return false;
        }
        ++i_; // "="
        while (!atEnd() && isWhiteSpace(chars_[i_])) {
            ++i_;
        }
        if (!atEnd() && chars_[i_] == "\"") {
            quoted();
        } else {
            while (!atEnd() && !isWhiteSpace(chars_[i_])) {
                ++i_;
            }
        }
        return true;
    }

    std::vector<std::string> chars_;
    std::size_t i_ = 0;
};

} // namespace

std::vector<std::pair<MusicXMLLyrics::Token, int>> MusicXMLLyrics::tokenize(std::string_view text) {
    return Reader(text).read();
}

std::vector<MusicXMLLyrics::Token> MusicXMLLyrics::tokens(std::string_view text) {
    std::vector<Token> result;
    for (auto& [token, position] : tokenize(text)) {
        result.push_back(std::move(token));
    }
    return result;
}

} // namespace ondrel::sketch
