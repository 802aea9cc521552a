#pragma once

// The parser of sketch text: a recursive-descent reader over one mutable state that
// turns the token list into the syntax tree, recording where every node stands.

#include "sketch/syntax/arg_spec.hpp"
#include "sketch/values/int_range.hpp"
#include "sketch/syntax/span_table.hpp"
#include "sketch/syntax/syntax_tree.hpp"
#include "sketch/syntax/token.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ondrel::sketch {

// The result of a reading.
struct ParsedSource {
    VdFile file;
    std::vector<Token> tokens;          // the input tokens, comments included
    SpanTable spans;                    // node position -> input tokens (comments included) it covers
    std::optional<IntRange> unfinished; // input tokens of the item a syntax error stopped

    bool operator==(const ParsedSource&) const = default;
};

class ASTParser {
public:
    using ArgSpec = sketch::ArgSpec;

    // A reading: the tree read so far and the syntax error that stopped it, if any.
    struct Outcome {
        ParsedSource source;
        std::optional<DialectSyntaxError> error;
    };

    // Nesting deeper than this (braces, << >>, chords, commands with music, markup) is a
    // syntax error, so that no input can exhaust the stack.
    static constexpr int maxNestingDepth = 100;
    // How many \relative retries one reading may spend, so that nested \relative music
    // cannot take exponential time.
    static constexpr int relativeRetryBudget = 64;

    explicit ASTParser(std::vector<Token> inputTokens);

    // Reads a whole token list. A syntax error gives the partial tree together with the
    // error; any other failure propagates.
    static Outcome parse(const std::vector<Token>& inputTokens);
    // The same, handing the token list on into the outcome instead of copying it.
    static Outcome parse(std::vector<Token>&& inputTokens);
    // Reads from pos to the end; throws the first DialectSyntaxError.
    VdFile parseFile();
    static VdFile parseFile(std::string_view text);
    static VdFile parseFile(const std::vector<Token>& inputTokens);
    static ParsedSource parseSource(const std::vector<Token>& inputTokens);

    // Command name to argument shapes: the base table, then the kept commands, then the
    // editorial commands (the first entry of a name wins).
    static const CommandShapeTable& commandShapes();
    static const CommandShapeTable& baseCommandShapes();

    // State. The tokens read are the input's without comments, by their input index.
    std::vector<Token> input;                // the input tokens, comments included
    std::vector<std::int64_t> originalIndex; // input index of each token read
    std::int64_t pos = 0;
    std::vector<DialectComment> comments;
    SpanTable spans;
    std::vector<VdTopLevelItem> items;
    std::int64_t itemStart = 0;
    bool drumMode = false;
    bool figureMode = false;

    // Helpers shared by every reader.
    DialectSyntaxError expected(std::string_view what) const;
    std::int64_t expectNumber();
    void expect(const Token::Kind& kind, std::string_view what);
    std::string expectWord();
    std::string expectString();
    void recordSpan(VdPosition position, std::int64_t start);
    void skipBracedBlock();
    std::vector<VdAssignment> parseAssignmentBlock(bool allowContext);
    static std::string describe(const Token* token);

    // Music.
    VdMusic parseMusic(bool chordMode);
    std::vector<VdMusic> parseMusicList(const Token::Kind& closing, VdPosition openedAt, bool chordMode);
    VdNoteChord parseNoteChord();
    VdDrumEvent parseDrumChord();
    VdFigureEvent parseFigureGroup();
    VdMusic::Kind parseNewContext(bool chordMode);
    std::optional<VdDuration> parseDuration();

    // Command arguments.
    std::vector<Argument> parseCommandArguments(std::string_view name, bool chordMode);
    std::string parsePropertyPath(const std::optional<Token::Kind>& stop);
    Argument parsePropertyValue(std::string_view commandName);
    Argument parseLyricsArgument();
    std::string parseLyricBlock();
    VdTempo parseTempo();
    Argument parseFootnoteText();
    VdMeter parseMeter();

    // Post-events and event suffixes.
    std::pair<bool, std::vector<VdPostEvent>> parsePostEvents(bool allowTie);
    VdPostEvent::Kind parseDirectedPostEvent(std::string_view direction);
    VdPostEvent::Kind parseParenthesizedMark();
    std::optional<std::int64_t> parseTremolo();
    VdChordSymbol parseChordSymbol(const std::string& root, std::int64_t line, std::int64_t column);
    std::pair<Pitch, PitchDisplay::Accidental> readNoteWord(std::string_view word, std::int64_t line,
                                                            std::int64_t column) const;

    // Markup.
    VdMarkup parseMarkup();
    VdMarkup parseMarkupRecordingSpan();

private:
    int depth_ = 0;
    int retriesLeft_ = relativeRetryBudget;
    // The items of the music lists being read, innermost last: each list gathers its items
    // here and takes them in one block of the right size when it closes.
    std::vector<VdMusic> listItems_;

    // Counts one level of nesting for the life of the guard.
    class Nesting {
    public:
        explicit Nesting(ASTParser& parser, int levels = 1);
        ~Nesting() { parser_.depth_ -= levels_; }
        Nesting(const Nesting&) = delete;
        Nesting& operator=(const Nesting&) = delete;

    private:
        ASTParser& parser_;
        int levels_;
    };

    const Token* current() const;
    const Token* peek(std::int64_t ahead) const;
    // The token read at index i (no comment).
    const Token& tokenAt(std::int64_t i) const {
        return input[static_cast<std::size_t>(originalIndex[static_cast<std::size_t>(i)])];
    }
    std::int64_t tokenCount() const { return static_cast<std::int64_t>(originalIndex.size()); }
    bool atEnd() const { return pos >= tokenCount(); }
    template <typename Case>
    bool currentIs() const {
        const Token* t = current();
        return t && t->is<Case>();
    }
    bool currentIsCommand(std::string_view name) const;
    VdPosition currentPosition() const;
    void consume() { ++pos; }
    DialectSyntaxError errorHere(std::string message) const;

    // Reads the items from pos to the end into `items`; throws the first DialectSyntaxError.
    void parseItems();
    VdTopLevelItem::Kind parseTopLevelItem(VdPosition at);
    VdValue parseValue();
    VdMusic parseMusicRecordingSpan(bool chordMode);
    Argument readShape(ArgSpec spec, std::string_view name, bool chordMode);
    std::vector<VdMarkup> parseMarkupArguments(const std::string& name);
    VdPostEvent::Kind parseTweakedMark();
    void finishPostEvent(std::vector<VdPostEvent>& out, std::int64_t start,
                         VdPostEvent::Direction direction, VdPostEvent::Kind kind,
                         bool parenthesised, bool tweaked);
};

// Whether a Scheme token's text is literal data (#t, ##f, #'(0 . 3), #-1.5 ...).
bool isLiteralSchemeValue(std::string_view text);

} // namespace ondrel::sketch
