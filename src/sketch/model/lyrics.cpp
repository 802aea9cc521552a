#include "sketch/model/lyrics.hpp"

#include "sketch/text/unicode_text.hpp"

namespace ondrel::sketch {

namespace {

// The text as characters (extended grapheme clusters), each kept as its UTF-8 bytes.
std::vector<std::string> graphemes(std::string_view text) {
    std::vector<std::string> result;
    for (const text::CharacterSpan& span : text::characters(text)) {
        result.emplace_back(span.in(text));
    }
    return result;
}

bool isWhiteSpace(const std::string& character) { return text::isWhiteSpace(std::string_view(character)); }

bool isLineEnd(const std::string& character) { return text::isLineBreak(std::string_view(character)); }

bool isBrace(const std::string& grapheme) { return grapheme == "{" || grapheme == "}"; }

class LyricTextReader {
public:
    explicit LyricTextReader(std::string_view text) : chars_(graphemes(text)) {}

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
    return LyricTextReader(text).read();
}

std::vector<MusicXMLLyrics::Token> MusicXMLLyrics::tokens(std::string_view text) {
    std::vector<Token> result;
    for (auto& [token, position] : tokenize(text)) {
        result.push_back(std::move(token));
    }
    return result;
}

} // namespace ondrel::sketch
