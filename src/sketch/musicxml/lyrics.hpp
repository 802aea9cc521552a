#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace ondrel::sketch {

// The lyric pairing of the MusicXML export: reading a lyric text into tokens and finding
// the notes of a track that take a syllable.
struct MusicXMLLyrics {
    // One token of a lyric-mode text.
    class Token {
    public:
        struct Syllable {
            std::string text;
            friend bool operator==(const Syllable&, const Syllable&) = default;
        };
        struct Hyphen {
            friend bool operator==(const Hyphen&, const Hyphen&) = default;
        };
        struct Extender {
            friend bool operator==(const Extender&, const Extender&) = default;
        };
        struct Skip {
            friend bool operator==(const Skip&, const Skip&) = default;
        };

        std::variant<Syllable, Hyphen, Extender, Skip> value;

        static Token syllable(std::string text) { return Token{Syllable{std::move(text)}}; }
        static Token hyphen() { return Token{Hyphen{}}; }
        static Token extender() { return Token{Extender{}}; }
        static Token skip() { return Token{Skip{}}; }

        friend bool operator==(const Token&, const Token&) = default;
    };

    // Each token with the character (grapheme cluster) offset where it begins, 0-based.
    static std::vector<std::pair<Token, int>> tokenize(std::string_view text);
    static std::vector<Token> tokens(std::string_view text);
};

} // namespace ondrel::sketch
