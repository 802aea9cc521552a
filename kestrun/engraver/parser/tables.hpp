#pragma once
// The parse tables of the ViruDaza grammar (parser/grammar.y), generated at
// build time: per state the actions on lookahead terminals, the default
// reduction and the gotos; the rules; the terminals' display names.

#include <cstdint>
#include <span>
#include <string_view>

namespace kestrun::parser::tables {

// An action > 0 shifts and enters state action - 1; an action < 0 reduces
// by rule ~action (that is -action - 1).
struct ActionEntry {
    std::uint16_t terminal;
    std::int32_t action;
};

struct GotoEntry {
    std::uint16_t nonterminal;
    std::uint32_t target;
};

struct RuleShape {
    std::uint16_t lhs;
    std::uint16_t length;
};

// Per state, sorted by terminal.
extern const std::span<const std::span<const ActionEntry>> ACTIONS;
// Per state: -1 none, 0 accept, else the rule reduced by when the lookahead
// has no entry. A state without actions reduces without reading a token.
extern const std::span<const std::int32_t> DEFAULT_REDUCTIONS;
// Per state, sorted by nonterminal.
extern const std::span<const std::span<const GotoEntry>> GOTOS;
// Rule 0 is Accept: Start "end of input".
extern const std::span<const RuleShape> RULES;
// By terminal code: how syntax errors name the terminal.
extern const std::span<const std::string_view> TERMINAL_DISPLAY;
// By nonterminal number (0 is Accept): for diagnostics of the tables.
extern const std::span<const std::string_view> NONTERMINAL_NAMES;

// The terminal for an ASCII character that is a token by itself; 2 (the
// invalid token) for every other character.
std::uint16_t char_token(unsigned char c);

// The terminal codes the lexer and the actions name.
inline constexpr std::uint16_t END_OF_INPUT = 0;
inline constexpr std::uint16_t ERROR_TOKEN = 1;
inline constexpr std::uint16_t INVALID_TOKEN = 2;
inline constexpr std::uint16_t ACCEPTS = 3;
inline constexpr std::uint16_t ADDLYRICS = 4;
inline constexpr std::uint16_t ALIAS = 5;
inline constexpr std::uint16_t ALTERNATIVE = 6;
inline constexpr std::uint16_t BOOK = 7;
inline constexpr std::uint16_t BOOKPART = 8;
inline constexpr std::uint16_t CHANGE = 9;
inline constexpr std::uint16_t CHORDMODE = 10;
inline constexpr std::uint16_t CHORDS = 11;
inline constexpr std::uint16_t CONSISTS = 12;
inline constexpr std::uint16_t CONTEXT = 13;
inline constexpr std::uint16_t DEFAULT = 14;
inline constexpr std::uint16_t DEFAULTCHILD = 15;
inline constexpr std::uint16_t DENIES = 16;
inline constexpr std::uint16_t DESCRIPTION = 17;
inline constexpr std::uint16_t DRUMMODE = 18;
inline constexpr std::uint16_t DRUMS = 19;
inline constexpr std::uint16_t ETC = 20;
inline constexpr std::uint16_t FIGUREMODE = 21;
inline constexpr std::uint16_t FIGURES = 22;
inline constexpr std::uint16_t HEADER = 23;
inline constexpr std::uint16_t VERSION_ERROR = 24;
inline constexpr std::uint16_t LAYOUT = 25;
inline constexpr std::uint16_t LYRICMODE = 26;
inline constexpr std::uint16_t LYRICS = 27;
inline constexpr std::uint16_t LYRICSTO = 28;
inline constexpr std::uint16_t MARKUP = 29;
inline constexpr std::uint16_t MARKUPLIST = 30;
inline constexpr std::uint16_t MIDI = 31;
inline constexpr std::uint16_t NAME = 32;
inline constexpr std::uint16_t NOTEMODE = 33;
inline constexpr std::uint16_t OVERRIDE = 34;
inline constexpr std::uint16_t PAPER = 35;
inline constexpr std::uint16_t REMOVE = 36;
inline constexpr std::uint16_t REPEAT = 37;
inline constexpr std::uint16_t REST = 38;
inline constexpr std::uint16_t REVERT = 39;
inline constexpr std::uint16_t SCORE = 40;
inline constexpr std::uint16_t SCORELINES = 41;
inline constexpr std::uint16_t SEQUENTIAL = 42;
inline constexpr std::uint16_t SET = 43;
inline constexpr std::uint16_t SIMULTANEOUS = 44;
inline constexpr std::uint16_t TEMPO = 45;
inline constexpr std::uint16_t TYPE = 46;
inline constexpr std::uint16_t UNSET = 47;
inline constexpr std::uint16_t WITH = 48;
inline constexpr std::uint16_t NEW = 49;
inline constexpr std::uint16_t CHORD_BASS = 50;
inline constexpr std::uint16_t CHORD_CARET = 51;
inline constexpr std::uint16_t CHORD_COLON = 52;
inline constexpr std::uint16_t CHORD_MINUS = 53;
inline constexpr std::uint16_t CHORD_SLASH = 54;
inline constexpr std::uint16_t ANGLE_OPEN = 55;
inline constexpr std::uint16_t ANGLE_CLOSE = 56;
inline constexpr std::uint16_t DOUBLE_ANGLE_OPEN = 57;
inline constexpr std::uint16_t DOUBLE_ANGLE_CLOSE = 58;
inline constexpr std::uint16_t E_BACKSLASH = 59;
inline constexpr std::uint16_t E_EXCLAMATION = 60;
inline constexpr std::uint16_t E_PLUS = 61;
inline constexpr std::uint16_t EXTENDER = 62;
inline constexpr std::uint16_t FIGURE_CLOSE = 63;
inline constexpr std::uint16_t FIGURE_OPEN = 64;
inline constexpr std::uint16_t FIGURE_SPACE = 65;
inline constexpr std::uint16_t FIGURE_ALTERATION_EXPR = 66;
inline constexpr std::uint16_t HYPHEN = 67;
inline constexpr std::uint16_t MULTI_MEASURE_REST = 68;
inline constexpr std::uint16_t E_UNSIGNED = 69;
inline constexpr std::uint16_t UNSIGNED = 70;
inline constexpr std::uint16_t EXPECT_MARKUP = 71;
inline constexpr std::uint16_t EXPECT_SCM = 72;
inline constexpr std::uint16_t BACKUP = 73;
inline constexpr std::uint16_t REPARSE = 74;
inline constexpr std::uint16_t EXPECT_MARKUP_LIST = 75;
inline constexpr std::uint16_t EXPECT_OPTIONAL = 76;
inline constexpr std::uint16_t EXPECT_NO_MORE_ARGS_UNUSED = 77;
inline constexpr std::uint16_t EMBEDDED_VD = 78;
inline constexpr std::uint16_t BOOK_IDENTIFIER = 79;
inline constexpr std::uint16_t CHORD_MODIFIER = 80;
inline constexpr std::uint16_t CHORD_REPETITION = 81;
inline constexpr std::uint16_t DRUM_PITCH = 82;
inline constexpr std::uint16_t DURATION_ARG = 83;
inline constexpr std::uint16_t DURATION_IDENTIFIER = 84;
inline constexpr std::uint16_t EVENT_IDENTIFIER = 85;
inline constexpr std::uint16_t EVENT_FUNCTION = 86;
inline constexpr std::uint16_t FRACTION = 87;
inline constexpr std::uint16_t LOOKUP_IDENTIFIER = 88;
inline constexpr std::uint16_t LYRIC_ELEMENT = 89;
inline constexpr std::uint16_t MARKUP_FUNCTION = 90;
inline constexpr std::uint16_t MARKUP_LIST_FUNCTION = 91;
inline constexpr std::uint16_t MARKUP_IDENTIFIER = 92;
inline constexpr std::uint16_t MARKUPLIST_IDENTIFIER = 93;
inline constexpr std::uint16_t MODULE_IDENTIFIER = 94;
inline constexpr std::uint16_t MUSIC_FUNCTION = 95;
inline constexpr std::uint16_t MUSIC_IDENTIFIER = 96;
inline constexpr std::uint16_t NOTENAME_PITCH = 97;
inline constexpr std::uint16_t NUMBER_IDENTIFIER = 98;
inline constexpr std::uint16_t PITCH_IDENTIFIER = 99;
inline constexpr std::uint16_t REAL = 100;
inline constexpr std::uint16_t RESTNAME = 101;
inline constexpr std::uint16_t SCM_ARG = 102;
inline constexpr std::uint16_t SCM_FUNCTION = 103;
inline constexpr std::uint16_t SCM_IDENTIFIER = 104;
inline constexpr std::uint16_t SCM_TOKEN = 105;
inline constexpr std::uint16_t STRING = 106;
inline constexpr std::uint16_t SYMBOL_LIST = 107;
inline constexpr std::uint16_t TONICNAME_PITCH = 108;
inline constexpr std::uint16_t SYMBOL = 109;
inline constexpr std::uint16_t CHAR_DOT = 110;
inline constexpr std::uint16_t CHAR_MINUS = 111;
inline constexpr std::uint16_t CHAR_COLON = 112;
inline constexpr std::uint16_t CHAR_LBRACE = 113;
inline constexpr std::uint16_t CHAR_RBRACE = 114;
inline constexpr std::uint16_t CHAR_EQUAL = 115;
inline constexpr std::uint16_t CHAR_COMMA = 116;
inline constexpr std::uint16_t COMPOSITE = 117;
inline constexpr std::uint16_t EXPECT_NO_MORE_ARGS = 118;
inline constexpr std::uint16_t CHAR_HAT = 119;
inline constexpr std::uint16_t CHAR_UNDERSCORE = 120;
inline constexpr std::uint16_t CHAR_QUOTE = 121;
inline constexpr std::uint16_t CHAR_PLUS = 122;
inline constexpr std::uint16_t CHAR_BANG = 123;
inline constexpr std::uint16_t CHAR_STAR = 124;
inline constexpr std::uint16_t CHAR_RBRACKET = 125;
inline constexpr std::uint16_t CHAR_SLASH = 126;
inline constexpr std::uint16_t CHAR_LBRACKET = 127;
inline constexpr std::uint16_t CHAR_QUESTION = 128;
inline constexpr std::uint16_t PREC_BOT = 129;
inline constexpr std::uint16_t PREC_TOP = 130;
inline constexpr std::uint16_t UNARY_MINUS = 131;

} // namespace kestrun::parser::tables
