#include "sketch/syntax/ast_parser.hpp"
#include "sketch/syntax/tokenizer.hpp"

#include <gtest/gtest.h>

namespace ondrel::sketch {
namespace {

// Every syntax error of the tokenizer and the parser, with the place it is reported.
struct ErrorCase {
    const char* text;
    const char* error;  // "line:column: message"
};

std::string syntaxErrorOf(std::string_view text) {
    try {
        std::vector<Token> tokens = Tokenizer::tokenize(text);
        auto outcome = ASTParser::parse(tokens);
        return outcome.error ? outcome.error->errorDescription() : "no error";
    } catch (const DialectSyntaxError& e) {
        return e.errorDescription();
    }
}

TEST(SyntaxErrors, EveryMessageWithItsPosition) {
    const ErrorCase cases[] = {
        // Tokenizer.
        {"c \\1", "1:3: Unexpected backslash"},
        {"c \\", "1:3: Unexpected backslash"},
        {"c\n  \u00e9", "2:3: Unexpected character '\u00e9'"},
        {"c e\u0301", "1:3: Unexpected character 'e\u0301'"},
        {"x = 9223372036854775808", "1:5: Number too large: 9223372036854775808"},
        {"x = 123456789012345678901234567890", "1:5: Number too large: 123456789012345678901234567890"},
        {"x = \"\U0001F3B5 abc", "1:5: Unterminated string"},
        {"x = #(a \"b", "1:9: Unterminated string"},
        {"c %{ x", "1:3: Unterminated block comment"},
        {"x = #", "1:5: Dangling '#'"},
        {"x = #`x", "1:5: Dangling '#`'"},
        {"x = #(a (b)", "1:5: Unbalanced Scheme expression"},
        {"x = \\lyricmode { a", "1:16: Unclosed '{' in lyrics"},
        // Top level.
        {"melody", "1:1: Unexpected 'melody' at top level"},
        {"violin 2 = { c }", "1:1: Unexpected 'violin' at top level"},
        {"3", "1:1: Unexpected number 3 at top level"},
        {"\"s\"", "1:1: Unexpected string \"s\" at top level"},
        {"}", "1:1: Unexpected '}' at top level"},
        {"\\score x", "1:8: Expected '{' after \\score, found 'x'"},
        {"\\paper \"a\"", "1:8: Expected '{' after \\paper, found string \"a\""},
        {"\\layout", "1:1: Expected '{' after \\layout, found end of file"},
        {"\\header x", "1:9: Expected '{', found 'x'"},
        {"\\header { title \"x\" }", "1:11: Expected 'name = value' or '}', found 'title'"},
        {"\\header { \\x }", "1:11: Expected 'name = value' or '}', found '\\x'"},
        {"\\header { a = 1", "1:9: Unclosed '{'"},
        {"\\paper { {", "1:8: Unclosed '{'"},
        {"\\foo { { }", "1:6: Unclosed '{'"},
        {"\\layout { \\context { x", "1:9: Unclosed '{'"},
        {"x = { \\layout { \\context { x", "1:26: Unclosed '{'"},
        {"x = { \\with { \\context { } } }", "1:15: Expected 'name = value' or '}', found '\\context'"},
        // Music.
        {"x =", "1:3: Expected music, found end of file"},
        {"x = }", "1:5: Expected music, found '}'"},
        {"x = { 4 }", "1:7: Expected music, found number 4"},
        {"x = { ~ }", "1:7: Expected music, found '~'"},
        {"x = { \\( }", "1:7: Expected music, found '\\('"},
        {"x = { ' }", "1:7: Expected music, found '''"},
        {"x = \\figuremode { c }", "1:19: Expected a figure group such as <6 4>, a rest or a spacer, found 'c'"},
        {"x = { c4 d4", "1:5: Unclosed '{'"},
        {"x = << { c } { d }", "1:5: Unclosed '<<'"},
        {"x = { <c e", "1:7: Unclosed '<'"},
        {"x = { <c \\parenthesize", "1:7: Unclosed '<'"},
        {"x = \\drummode { <bd", "1:17: Unclosed '<'"},
        {"x = \\figuremode { <6", "1:19: Unclosed '<'"},
        {"x = { <>4 }", "1:7: Empty chord"},
        {"x = \\drummode { <> }", "1:17: Empty chord"},
        {"x = { <c 4> }", "1:10: Expected a note name or '>', found number 4"},
        {"x = { <c \\parenthesize 4> }", "1:24: Expected a note name or '>', found number 4"},
        {"x = \\drummode { <bd \"x\"> }", "1:21: Expected a drum name or '>', found string \"x\""},
        {"x = \\figuremode { <6 c> }", "1:22: Expected a figure or '>', found 'c'"},
        {"x = { c4*2/0 }", "1:14: Zero denominator in duration multiplier"},
        {"x = { c4* }", "1:11: Expected a number, found '}'"},
        {"x = { c4*2/ }", "1:13: Expected a number, found '}'"},
        {"x = \\new { c }", "1:10: Expected a word, found '{'"},
        {"x = \\new Lyrics = x { }", "1:19: Expected a string, found 'x'"},
        // Command arguments.
        {"x = { \\time 3/0 }", "1:17: Zero denominator in meter"},
        {"x = { \\time 3 }", "1:15: Expected '/' in meter, found '}'"},
        {"x = { \\time 2, 7/8 }", "1:17: Expected a number, found '/'"},
        {"x = { \\time 2, }", "1:16: Expected a number, found '}'"},
        {"x = { \\tempo 4 120 }", "1:16: Expected '=' in \\tempo, found number 120"},
        {"x = { \\tempo = 120 }", "1:14: Expected a duration in \\tempo, found '='"},
        {"x = { \\tempo 4 = }", "1:18: Expected a number, found '}'"},
        {"x = { \\tuplet 3 { c } }", "1:17: Expected '/' in \\tuplet ratio, found '{'"},
        {"x = { \\partial { c } }", "1:16: Expected a duration after \\partial, found '{'"},
        {"x = { \\change Voice = \"a\" }", "1:15: Expected Staff after \\change, found 'Voice'"},
        {"x = { \\change Staff \"a\" }", "1:21: Expected '=' in \\change, found string \"a\""},
        {"x = { \\change Staff = down }", "1:23: Expected a string, found 'down'"},
        {"\\override Staff.X", "1:17: Expected '=' in \\override, found end of file"},
        {"\\override Staff \"x\" = 1", "1:17: Expected '=' after the property path, found string \"x\""},
        {"\\set = 1", "1:6: Expected a property path, found '='"},
        {"x = { \\override A.b = }", "1:23: Expected a value in \\override, found '}'"},
        {"x = { \\revert = }", "1:15: Expected a property path, found '='"},
        {"x = { \\mark 5 }", "1:13: Expected a string, \\markup or \\default after \\mark, found number 5"},
        {"x = { \\ottava 1 }", "1:15: Expected a Scheme value such as #1 after \\ottava, found number 1"},
        {"x = { \\footnote c4 }", "1:17: Expected a string or \\markup in \\footnote, found 'c'"},
        {"x = { \\footnote \"a\" c }", "1:21: Expected an offset such as #'(0 . 3) after \\footnote, found 'c'"},
        {"x = \\lyricmode x", "1:16: Expected '{' after \\lyricmode, found 'x'"},
        {"x = { \\lyricsto v { a } }", "1:17: Expected a string, found 'v'"},
        {"x = { \\clef { }", "1:13: Expected a number, string, word or Scheme value, found '{'"},
        {"x = { \\key d x }", "1:14: Expected a \\command name, found 'x'"},
        {"x = { \\repeat volta { c } }", "1:21: Expected a number, found '{'"},
        {"\\version 2", "1:10: Expected a string, found number 2"},
        {"x = { \\shape #'() }", "1:19: Expected a property path, found '}'"},
        {"x = { \\tweak color }", "1:20: Expected a value in \\tweak, found '}'"},
        // Post-events.
        {"x = { c-\\tweak = 1 }", "1:16: Expected a property path, found '='"},
        {"x = { c-\\tweak color }", "1:22: Expected a value in \\tweak, found '}'"},
        {"x = { c4-\\tweak color #red", "1:23: Expected a mark after \\tweak, found end of file"},
        {"x = { c4-\\tweak color #red d }", "1:28: Expected a mark after \\tweak, found 'd'"},
        {"x = { c4-\\parenthesize \"x\" }", "1:24: Expected a mark after \\parenthesize, found string \"x\""},
        {"x = { c4-\\parenthesize", "1:10: Expected a mark after \\parenthesize, found end of file"},
        {"x = { c4-foo }", "1:10: Expected a post-event after '-', found 'foo'"},
        {"x = { c4^ }", "1:11: Expected a post-event after '^', found '}'"},
        {"x = { c4_#1 }", "1:10: Expected a post-event after '_', found Scheme '#1'"},
        {"x = { h? }", "1:7: Not a note name: 'h'"},
        {"x = { <c hes> }", "1:10: Not a note name: 'hes'"},
        {"x = \\chordmode { h:7 }", "1:18: Not a note name: 'h'"},
        {"x = \\chordmode { c/x }", "1:20: Not a note name: 'x'"},
        {"x = \\chordmode { c/ }", "1:21: Expected a word, found '}'"},
        // Markup.
        {"\\markup", "1:1: Expected markup, found end of file"},
        {"x = { c-\\markup } }", "1:17: Expected markup, found '}'"},
        {"\\markup #1", "1:9: Expected markup, found Scheme '#1'"},
        {"\\markup \\with-color #red x", "1:21: Expected markup, found Scheme '#red' (only literal data is kept)"},
        {"\\markup \\foo #(a-very-long-scheme-expression-that-goes-on-and-on)",
         "1:14: Expected markup, found Scheme '#(a-very-long-scheme-expression-that-goe' (only literal data is kept)"},
        {"\\markup { a b", "1:9: Unclosed '{'"},
    };
    for (const auto& c : cases) EXPECT_EQ(syntaxErrorOf(c.text), c.error) << c.text;

    std::string deep = "x = ";
    for (int i = 0; i < 101; ++i) deep += "{\n";
    EXPECT_EQ(syntaxErrorOf(deep), "101:1: Nesting deeper than 100 levels at line 101");
}

// A lyric block is always one lyric text, so a missing closing brace after it can only
// come from a token list made by hand.
TEST(SyntaxErrors, LyricBlockWithoutLyricText) {
    std::vector<Token> tokens = Tokenizer::tokenize("x = \\lyricmode { } y");
    tokens.erase(tokens.begin() + 4);  // the lyric text
    tokens[4].kind = Token::Kind::word("a");
    auto outcome = ASTParser::parse(tokens);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->errorDescription(), "1:18: Expected '}' closing the lyrics, found 'a'");
}

} // namespace
} // namespace ondrel::sketch
