#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace ondrel::sketch {

class Track;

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

    // One note of a track: the 0-based index of its bar in the track's bars and of the
    // event among that bar's main events.
    struct Place {
        std::int64_t bar = 0;
        std::int64_t event = 0;
        bool operator==(const Place&) const = default;
    };

    // Each token with the character (grapheme cluster) offset where it begins, 0-based.
    static std::vector<std::pair<Token, int>> tokenize(std::string_view text);
    static std::vector<Token> tokens(std::string_view text);
    // The notes of a track that take a syllable: every note or chord that no tie holds
    // over and no slur has begun before it, in order.
    static std::vector<Place> places(const Track& track);
};

} // namespace ondrel::sketch

template <> struct std::hash<ondrel::sketch::MusicXMLLyrics::Place> {
    std::size_t operator()(const ondrel::sketch::MusicXMLLyrics::Place& place) const noexcept {
        return std::hash<std::int64_t>{}(place.bar) * 31U + std::hash<std::int64_t>{}(place.event);
    }
};
