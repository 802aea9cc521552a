#pragma once

// The token model of sketch text: what the tokenizer reads, where each token stands
// (line and column in characters, range in UTF-16 code units), and the syntax error
// that the tokenizer and the parser raise.

#include "sketch/values/int_range.hpp"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace ondrel::sketch {

// A place in sketch text: 1-based line, 1-based column counted in characters.
struct VdPosition {
    std::int64_t line = 1;
    std::int64_t column = 1;

    std::string description() const;  // "12:5"

    bool operator==(const VdPosition&) const = default;
    auto operator<=>(const VdPosition&) const = default;
};

// A failure to read sketch text, with the place where reading failed.
class DialectSyntaxError : public std::exception {
public:
    DialectSyntaxError(std::int64_t line, std::int64_t column, std::string message);

    std::int64_t line;
    std::int64_t column;
    std::string message;

    std::string errorDescription() const;  // "line:column: message"
    const char* what() const noexcept override;

    bool operator==(const DialectSyntaxError& other) const {
        return line == other.line && column == other.column && message == other.message;
    }

private:
    std::string what_;
};

// A data comment kept by the tokenizer.
struct DialectComment {
    class Kind {
    public:
        // The text of a "% sketch:" line after the prefix, trimmed.
        struct Sketch {
            std::string text;
            bool operator==(const Sketch&) const = default;
        };
        std::variant<Sketch> value;

        static Kind sketch(std::string text) { return Kind{Sketch{std::move(text)}}; }
        bool operator==(const Kind&) const = default;
    };

    Kind kind;
    VdPosition position;

    bool operator==(const DialectComment&) const = default;
};

struct Token {
    // What a token holds. The first seven cases carry a payload.
    class Kind {
    public:
        struct Command { std::string name; bool operator==(const Command&) const = default; };
        struct Word { std::string text; bool operator==(const Word&) const = default; };
        struct String { std::string text; bool operator==(const String&) const = default; };
        struct Number { std::int64_t value = 0; bool operator==(const Number&) const = default; };
        struct Scheme { std::string text; bool operator==(const Scheme&) const = default; };
        struct Comment {
            DialectComment::Kind kind;
            bool operator==(const Comment&) const = default;
        };
        struct LyricText { std::string text; bool operator==(const LyricText&) const = default; };
#define ONDREL_EMPTY_CASE(Name) \
    struct Name { bool operator==(const Name&) const = default; };
        ONDREL_EMPTY_CASE(Lbrace)
        ONDREL_EMPTY_CASE(Rbrace)
        ONDREL_EMPTY_CASE(LDouble)
        ONDREL_EMPTY_CASE(RDouble)
        ONDREL_EMPTY_CASE(Langle)
        ONDREL_EMPTY_CASE(Rangle)
        ONDREL_EMPTY_CASE(Bar)
        ONDREL_EMPTY_CASE(Equals)
        ONDREL_EMPTY_CASE(Tilde)
        ONDREL_EMPTY_CASE(Dot)
        ONDREL_EMPTY_CASE(Star)
        ONDREL_EMPTY_CASE(Slash)
        ONDREL_EMPTY_CASE(Comma)
        ONDREL_EMPTY_CASE(Apostrophe)
        ONDREL_EMPTY_CASE(Colon)
        ONDREL_EMPTY_CASE(Minus)
        ONDREL_EMPTY_CASE(Plus)
        ONDREL_EMPTY_CASE(Caret)
        ONDREL_EMPTY_CASE(Underscore)
        ONDREL_EMPTY_CASE(Bang)
        ONDREL_EMPTY_CASE(SlurOpen)
        ONDREL_EMPTY_CASE(SlurClose)
        ONDREL_EMPTY_CASE(BeamOpen)
        ONDREL_EMPTY_CASE(BeamClose)
        ONDREL_EMPTY_CASE(PhraseOpen)
        ONDREL_EMPTY_CASE(PhraseClose)
        ONDREL_EMPTY_CASE(Crescendo)
        ONDREL_EMPTY_CASE(Decrescendo)
        ONDREL_EMPTY_CASE(SpanEnd)
        ONDREL_EMPTY_CASE(VoiceSeparator)
        ONDREL_EMPTY_CASE(Error)
        ONDREL_EMPTY_CASE(PlainComment)
#undef ONDREL_EMPTY_CASE

        using Value = std::variant<Command, Word, String, Number, Scheme, Comment, LyricText,
                                   Lbrace, Rbrace, LDouble, RDouble, Langle, Rangle, Bar, Equals,
                                   Tilde, Dot, Star, Slash, Comma, Apostrophe, Colon, Minus, Plus,
                                   Caret, Underscore, Bang, SlurOpen, SlurClose, BeamOpen,
                                   BeamClose, PhraseOpen, PhraseClose, Crescendo, Decrescendo,
                                   SpanEnd, VoiceSeparator, Error, PlainComment>;
        Value value;

        static Kind command(std::string name) { return {Command{std::move(name)}}; }
        static Kind word(std::string text) { return {Word{std::move(text)}}; }
        static Kind string(std::string text) { return {String{std::move(text)}}; }
        static Kind number(std::int64_t value) { return {Number{value}}; }
        static Kind scheme(std::string text) { return {Scheme{std::move(text)}}; }
        static Kind comment(DialectComment::Kind kind) { return {Comment{std::move(kind)}}; }
        static Kind lyricText(std::string text) { return {LyricText{std::move(text)}}; }
        static Kind lbrace() { return {Lbrace{}}; }
        static Kind rbrace() { return {Rbrace{}}; }
        static Kind lDouble() { return {LDouble{}}; }
        static Kind rDouble() { return {RDouble{}}; }
        static Kind langle() { return {Langle{}}; }
        static Kind rangle() { return {Rangle{}}; }
        static Kind bar() { return {Bar{}}; }
        static Kind equals() { return {Equals{}}; }
        static Kind tilde() { return {Tilde{}}; }
        static Kind dot() { return {Dot{}}; }
        static Kind star() { return {Star{}}; }
        static Kind slash() { return {Slash{}}; }
        static Kind comma() { return {Comma{}}; }
        static Kind apostrophe() { return {Apostrophe{}}; }
        static Kind colon() { return {Colon{}}; }
        static Kind minus() { return {Minus{}}; }
        static Kind plus() { return {Plus{}}; }
        static Kind caret() { return {Caret{}}; }
        static Kind underscore() { return {Underscore{}}; }
        static Kind bang() { return {Bang{}}; }
        static Kind slurOpen() { return {SlurOpen{}}; }
        static Kind slurClose() { return {SlurClose{}}; }
        static Kind beamOpen() { return {BeamOpen{}}; }
        static Kind beamClose() { return {BeamClose{}}; }
        static Kind phraseOpen() { return {PhraseOpen{}}; }
        static Kind phraseClose() { return {PhraseClose{}}; }
        static Kind crescendo() { return {Crescendo{}}; }
        static Kind decrescendo() { return {Decrescendo{}}; }
        static Kind spanEnd() { return {SpanEnd{}}; }
        static Kind voiceSeparator() { return {VoiceSeparator{}}; }
        static Kind error() { return {Error{}}; }
        static Kind plainComment() { return {PlainComment{}}; }

        template <typename Case>
        bool is() const { return std::holds_alternative<Case>(value); }
        template <typename Case>
        const Case* get() const { return std::get_if<Case>(&value); }

        // The canonical text of the kind (empty for comments and errors).
        std::string sourceText() const;

        bool operator==(const Kind&) const = default;
    };

    Kind kind;
    std::int64_t line = 1;
    std::int64_t column = 1;
    IntRange utf16Range;          // UTF-16 offsets, first character to just past the last
    bool glued = false;           // starts where the previous non-comment token ended
    bool isBarNumbers = false;    // a plain line comment holding only bar numbers

    template <typename Case>
    bool is() const { return kind.is<Case>(); }
    template <typename Case>
    const Case* get() const { return kind.get<Case>(); }

    VdPosition position() const { return {line, column}; }

    // The tokens' texts, one blank before every token that is not glued.
    static std::string sourceText(std::span<const Token> tokens);

    // The byte range of the token within the UTF-8 text it came from.
    struct ByteRange {
        std::size_t begin = 0;
        std::size_t end = 0;
        bool operator==(const ByteRange&) const = default;
    };
    ByteRange stringRange(std::string_view text) const;

    bool operator==(const Token&) const = default;
};

} // namespace ondrel::sketch

template <>
struct std::hash<ondrel::sketch::VdPosition> {
    std::size_t operator()(const ondrel::sketch::VdPosition& p) const noexcept {
        return std::hash<std::int64_t>{}(p.line) * 1000003u ^ std::hash<std::int64_t>{}(p.column);
    }
};

template <>
struct std::hash<ondrel::sketch::DialectComment> {
    std::size_t operator()(const ondrel::sketch::DialectComment& c) const noexcept {
        const auto& sketch = std::get<ondrel::sketch::DialectComment::Kind::Sketch>(c.kind.value);
        return std::hash<std::string>{}(sketch.text) * 31u ^ std::hash<ondrel::sketch::VdPosition>{}(c.position);
    }
};
