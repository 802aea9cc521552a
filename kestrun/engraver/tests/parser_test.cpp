// Reading ViruDaza: the generated tables, the driver's view of the stacks,
// the lexer in each of its modes, the music small inputs build, syntax and
// semantic errors with their recovery, the parser primitives, and the
// engraving inputs the application writes.

#include <gtest/gtest.h>

#include <random>

#include "engraver/nested_property.hpp"
#include "engraver/scm.hpp"
#include "engraver/parser/driver.hpp"
#include "engraver/parser/tables.hpp"
#include "parse_support.hpp"
#include "scheme/error.hpp"
#include "scheme/prims/control.hpp"

namespace fs = std::filesystem;
namespace tab = kestrun::parser::tables;
namespace val = kestrun_scheme::value;
using kestrun::engine_test::on_library;
using kestrun::engine_test::stderr_of;
using kestrun_scheme::scheme_test::outcome;
using kestrun_scheme::value::Value;

namespace {

struct MusicCase {
    const char* input;
    const char* music;
};

struct ErrorCase {
    const char* input;
    const char* music;
    const char* diagnostics;
};

struct LexCase {
    const char* mode;
    const char* input;
    const char* tokens;
};

const MusicCase MUSIC_CASES[] = {
    {R"~({ c4 d8. e16*2/3 r4 s2 })~",
     R"~((SequentialMusic elements=((NoteEvent duration=#<Duration 4 > pitch=#<Pitch c >) (NoteEvent duration=#<Duration 8. > pitch=#<Pitch d >) (NoteEvent duration=#<Duration 16*2/3 > pitch=#<Pitch e >) (RestEvent duration=#<Duration 4 >) (SkipEvent duration=#<Duration 2 >))))~"},
    {R"~(<< { c1 } \\ { e1 } >>)~",
     R"~((SimultaneousMusic elements=((SequentialMusic elements=((NoteEvent duration=#<Duration 1 > pitch=#<Pitch c >))) (VoiceSeparator) (SequentialMusic elements=((NoteEvent duration=#<Duration 1 > pitch=#<Pitch e >))))))~"},
    {R"~({ <c e g>8-. q4 R1*2 })~",
     R"~((SequentialMusic elements=((EventChord elements=((NoteEvent duration=#<Duration 8 > pitch=#<Pitch c >) (NoteEvent duration=#<Duration 8 > pitch=#<Pitch e >) (NoteEvent duration=#<Duration 8 > pitch=#<Pitch g >) (ArticulationEvent articulation-type=staccato))) (EventChord articulations=() duration=#<Duration 4 > elements=()) (MultiMeasureRestMusic articulations=() duration=#<Duration 1*2 >))))~"},
    {R"~({ c4~ c( d) e-> f^"text" g_3 a\5 b:16 })~",
     R"~((SequentialMusic elements=((NoteEvent articulations=((TieEvent)) duration=#<Duration 4 > pitch=#<Pitch c >) (NoteEvent articulations=((SlurEvent span-direction=-1)) duration=#<Duration 4 > pitch=#<Pitch c >) (NoteEvent articulations=((SlurEvent span-direction=1)) duration=#<Duration 4 > pitch=#<Pitch d >) (NoteEvent articulations=((ArticulationEvent articulation-type=accent)) duration=#<Duration 4 > pitch=#<Pitch e >) (NoteEvent articulations=((TextScriptEvent direction=1 text="text")) duration=#<Duration 4 > pitch=#<Pitch f >) (NoteEvent articulations=((FingeringEvent digit=3 direction=-1)) duration=#<Duration 4 > pitch=#<Pitch g >) (NoteEvent articulations=((StringNumberEvent string-number=5)) duration=#<Duration 4 > pitch=#<Pitch a >) (NoteEvent articulations=((TremoloEvent tremolo-type=16)) duration=#<Duration 4 > pitch=#<Pitch b >))))~"},
    {R"~(\repeat volta 2 { c1 } \alternative { { d1 } { e1 } })~",
     R"~((RepeatedMusic element=(SequentialMusic elements=((NoteEvent duration=#<Duration 1 > pitch=#<Pitch c >))) elements=((SequentialMusic elements=((NoteEvent duration=#<Duration 1 > pitch=#<Pitch d >))) (SequentialMusic elements=((NoteEvent duration=#<Duration 1 > pitch=#<Pitch e >)))) repeat-count=2 repeat-type="volta"))~"},
    {R"~(\relative c' { c4 e g c })~",
     R"~((RelativeOctaveMusic element=(SequentialMusic elements=((NoteEvent duration=#<Duration 4 > pitch=#<Pitch c' >) (NoteEvent duration=#<Duration 4 > pitch=#<Pitch e' >) (NoteEvent duration=#<Duration 4 > pitch=#<Pitch g' >) (NoteEvent duration=#<Duration 4 > pitch=#<Pitch c'' >)))))~"},
    {R"~(\transpose c d { c4 })~",
     R"~((TransposedMusic element=(SequentialMusic elements=((NoteEvent duration=#<Duration 4 > pitch=#<Pitch d >)))))~"},
    {R"~(\tuplet 3/2 { c8 d e })~",
     R"~((TimeScaledMusic denominator=3 element=(SequentialMusic elements=((NoteEvent duration=#<Duration 8 > pitch=#<Pitch c >) (NoteEvent duration=#<Duration 8 > pitch=#<Pitch d >) (NoteEvent duration=#<Duration 8 > pitch=#<Pitch e >))) numerator=2))~"},
    {R"~(\new Staff \with { instrumentName = "Piano" } { c1 })~",
     R"~((ContextSpeccedMusic context-id=#f context-type=Staff create-new=#t element=(SequentialMusic elements=((NoteEvent duration=#<Duration 1 > pitch=#<Pitch c >))) property-operations=((assign instrumentName "Piano"))))~"},
    {R"~(\context Voice = "one" { c1 })~",
     R"~((ContextSpeccedMusic context-id="one" context-type=Voice create-new=#f element=(SequentialMusic elements=((NoteEvent duration=#<Duration 1 > pitch=#<Pitch c >))) property-operations=()))~"},
    {R"~(<< \new Voice = "v" { c4 d } \new Lyrics \lyricsto "v" { \lyricmode { a -- b } } >>)~",
     R"~((SimultaneousMusic elements=((ContextSpeccedMusic context-id="v" context-type=Voice create-new=#t element=(SequentialMusic elements=((NoteEvent duration=#<Duration 4 > pitch=#<Pitch c >) (NoteEvent duration=#<Duration 4 > pitch=#<Pitch d >))) property-operations=()) (ContextSpeccedMusic context-id=#f context-type=Lyrics create-new=#t element=(LyricCombineMusic associated-context="v" associated-context-type=() element=(SequentialMusic elements=((SequentialMusic elements=((LyricEvent articulations=((HyphenEvent)) duration=#<Duration 4 > text="a") (LyricEvent duration=#<Duration 4 > text="b")))))) property-operations=()))))~"},
    {R"~(\lyricmode { la4 __ lu_lu })~",
     R"~((SequentialMusic elements=((LyricEvent articulations=((ExtenderEvent)) duration=#<Duration 4 > text="la") (LyricEvent duration=#<Duration 4 > text="lu lu"))))~"},
    {R"~(\chordmode { c1:m7 g:7/b })~",
     R"~((UnrelativableMusic element=(SequentialMusic elements=((EventChord elements=((NoteEvent duration=#<Duration 1 > pitch=#<Pitch c >) (NoteEvent duration=#<Duration 1 > pitch=#<Pitch g >) (NoteEvent duration=#<Duration 1 > pitch=#<Pitch ees >) (NoteEvent duration=#<Duration 1 > pitch=#<Pitch bes >))) (EventChord elements=((NoteEvent bass=#t duration=#<Duration 1 > pitch=#<Pitch b, >) (NoteEvent duration=#<Duration 1 > pitch=#<Pitch g >) (NoteEvent duration=#<Duration 1 > pitch=#<Pitch b >) (NoteEvent duration=#<Duration 1 > pitch=#<Pitch d' >) (NoteEvent duration=#<Duration 1 > pitch=#<Pitch f' >)))))))~"},
    {R"~(\markup { \bold hello world })~",
     R"~(((#<procedure command args> ((#<procedure command args> "hello") "world"))))~"},
    {R"~(\header { title = "T" } { c1 })~",
     R"~((SequentialMusic elements=((NoteEvent duration=#<Duration 1 > pitch=#<Pitch c >))))~"},
    {R"~(\paper { indent = 3\mm } { c1 })~",
     R"~((SequentialMusic elements=((NoteEvent duration=#<Duration 1 > pitch=#<Pitch c >))))~"},
    {R"~(\score { { c1 } \layout { } })~",
     R"~(Score[(SequentialMusic elements=((NoteEvent duration=#<Duration 1 > pitch=#<Pitch c >))) defs=1])~"},
    {R"~(\book { \score { { c1 } } })~",
     R"~(#<Book>)~"},
    {R"~(x = { c4 d } { \x \x })~",
     R"~((SequentialMusic elements=((SequentialMusic elements=((NoteEvent duration=#<Duration 4 > pitch=#<Pitch c >) (NoteEvent duration=#<Duration 4 > pitch=#<Pitch d >))) (SequentialMusic elements=((NoteEvent duration=#<Duration 4 > pitch=#<Pitch c >) (NoteEvent duration=#<Duration 4 > pitch=#<Pitch d >))))))~"},
    {R"~(\figuremode { <6 4+>4 <_>2 })~",
     R"~((SequentialMusic elements=((EventChord elements=((BassFigureEvent duration=#<Duration 4 > figure=6) (BassFigureEvent alteration=1/2 duration=#<Duration 4 > figure=4))) (EventChord elements=((BassFigureEvent duration=#<Duration 2 >))))))~"},
    {R"~(\drummode { bd4 hh sn })~",
     R"~((SequentialMusic elements=((NoteEvent drum-type=bassdrum duration=#<Duration 4 >) (NoteEvent drum-type=hihat duration=#<Duration 4 >) (NoteEvent drum-type=snare duration=#<Duration 4 >))))~"},
    {R"~(\lyricmode { a -- b __ c })~",
     R"~((SequentialMusic elements=((LyricEvent articulations=((HyphenEvent)) duration=#<Duration 4 > text="a") (LyricEvent articulations=((ExtenderEvent)) duration=#<Duration 4 > text="b") (LyricEvent duration=#<Duration 4 > text="c"))))~"},
};

const MusicCase FUNCTION_CASES[] = {
    {R"~(fn = #(define-music-function (n m) ((cons number? 7) vd:music?) (make-music (quote SequentialMusic) (quote elements) (list m) (quote count) n))
\fn 3 { c4 }
\fn { d4 }
\fn -2 { e4 })~",
     R"~((SequentialMusic count=3 elements=((SequentialMusic elements=((NoteEvent duration=#<Duration 4 > pitch=#<Pitch c >))))) ; (SequentialMusic count=7 elements=((SequentialMusic elements=((NoteEvent duration=#<Duration 4 > pitch=#<Pitch d >))))) ; (SequentialMusic count=-2 elements=((SequentialMusic elements=((NoteEvent duration=#<Duration 4 > pitch=#<Pitch e >))))))~"},
    {R"~(fn = #(define-music-function (s m) ((cons string? "x") vd:music?) (make-music (quote SequentialMusic) (quote elements) (list m) (quote text) s))
\fn "y" { c4 }
\fn { d4 })~",
     R"~((SequentialMusic elements=((SequentialMusic elements=((NoteEvent duration=#<Duration 4 > pitch=#<Pitch c >)))) text="y") ; (SequentialMusic elements=((SequentialMusic elements=((NoteEvent duration=#<Duration 4 > pitch=#<Pitch d >)))) text="x"))~"},
};

const ErrorCase ERROR_CASES[] = {
    {R"~({ c4 } } { d4 })~",
     R"~((SequentialMusic elements=((NoteEvent duration=#<Duration 4 > pitch=#<Pitch c >))) ; (SequentialMusic elements=((NoteEvent duration=#<Duration 4 > pitch=#<Pitch d >))))~",
     R"~(input.vd:1:8: error: syntax error, unexpected '}'
{ c4 } 
       } { d4 }
)~"},
    {R"~({ c4 \score })~",
     R"~((SequentialMusic elements=((NoteEvent duration=#<Duration 4 > pitch=#<Pitch c >) (Music error-found=#t) (Music error-found=#t))))~",
     R"~(input.vd:1:6: error: syntax error, unexpected \score
{ c4 
     \score }
)~"},
    {R"~(\score { \paper { } { c1 } })~",
     R"~(Score[(SequentialMusic elements=((NoteEvent duration=#<Duration 1 > pitch=#<Pitch c >))) defs=0])~",
     R"~(input.vd:1:10: error: \paper cannot be used in \score, use \layout instead
\score { 
         \paper { } { c1 } }
)~"},
    {R"~(\score { \layout { } })~",
     R"~(Score[() defs=1])~",
     R"~(input.vd:1:9: error: Missing music in \score
\score {
         \layout { } }
)~"},
    {R"~(\score { { c1 } { d1 } })~",
     R"~(Score[(SequentialMusic elements=((NoteEvent duration=#<Duration 1 > pitch=#<Pitch c >))) defs=0])~",
     R"~(input.vd:1:17: error: Spurious expression in \score
\score { { c1 } 
                { d1 } }
)~"},
    {R"~({ \override NoteHead = 3 })~",
     R"~((SequentialMusic elements=((Music void=#t))))~",
     R"~(input.vd:1:13: error: bad grob property path
{ \override 
            NoteHead = 3 }
)~"},
    {R"~({ \set Staff.x.y = 1 })~",
     R"~((SequentialMusic elements=((Music void=#t))))~",
     R"~(input.vd:1:8: error: bad context property path
{ \set 
       Staff.x.y = 1 }
)~"},
    {R"~(\new Staff \with { \accepts #'Voice \type #'Engraver_group } { c1 })~",
     R"~((ContextSpeccedMusic context-id=#f context-type=Staff create-new=#t element=(SequentialMusic elements=((NoteEvent duration=#<Duration 1 > pitch=#<Pitch c >))) property-operations=()))~",
     R"~(input.vd:1:29: error: only \consists and \remove take non-string argument.
\new Staff \with { \accepts 
                            #'Voice \type #'Engraver_group } { c1 }
input.vd:1:43: error: only \consists and \remove take non-string argument.
\new Staff \with { \accepts #'Voice \type 
                                          #'Engraver_group } { c1 }
)~"},
    {R"~({ c4:7 c4' })~",
     R"~((SequentialMusic elements=((NoteEvent articulations=((TremoloEvent tremolo-type=8)) duration=#<Duration 4 > pitch=#<Pitch c >) (NoteEvent duration=#<Duration 4 > pitch=#<Pitch c' >))))~",
     R"~(input.vd:1:6: error: not a duration
{ c4:
     7 c4' }
input.vd:1:10: error: octave marks must precede duration
{ c4:7 c4
         ' }
)~"},
    {R"~({ "unterminated })~",
     R"~()~",
     R"~(input.vd:1:4: error: EOF found inside string
{ "
   unterminated }
input.vd:1:4: error: syntax error, unexpected end of input
{ "
   unterminated }
)~"},
    {R"~({ c } %{ never closed)~",
     R"~((SequentialMusic elements=((NoteEvent duration=#<Duration 4 > pitch=#<Pitch c >))))~",
     R"~(input.vd:1:9: error: EOF found inside a comment
{ c } %{
         never closed
)~"},
    {R"~({ c #(car '()) d })~",
     R"~((SequentialMusic elements=((NoteEvent duration=#<Duration 4 > pitch=#<Pitch c >) (NoteEvent duration=#<Duration 4 > pitch=#<Pitch d >))))~",
     R"~(input.vd:1:6: error: KScheme signaled an error for the expression beginning here
{ c #
     (car '()) d }
In procedure car: Wrong type argument in position 1 (expecting pair): ()
)~"},
    {R"~({ -. c4 })~",
     R"~((SequentialMusic elements=((EventChord elements=((ArticulationEvent articulation-type=staccato))) (NoteEvent duration=#<Duration 4 > pitch=#<Pitch c >))))~",
     R"~(input.vd:1:3: warning: Unattached ArticulationEvent
{ 
  -. c4 }
)~"},
    {R"~(fn = #(define-music-function (p) (number?) (make-music (quote Music) (quote count) p))
\fn "no")~",
     R"~((Music error-found=#t))~",
     R"~(input.vd:2:8: error: wrong type for argument 1.  Expecting number, found "no"
\fn "no
       "
)~"},
    {R"~(fn = #(define-music-function (a b c) (number? number? number?) (make-music (quote Music) (quote count) (list a b c)))
\fn 1 "two" 3)~",
     R"~((Music error-found=#t))~",
     R"~(input.vd:2:11: error: wrong type for argument 2.  Expecting number, found "two"
\fn 1 "two
          " 3
)~"},
    {R"~({ c4 } } } d })~",
     R"~((SequentialMusic elements=((NoteEvent duration=#<Duration 4 > pitch=#<Pitch c >))))~",
     R"~(input.vd:1:8: error: syntax error, unexpected '}'
{ c4 } 
       } } d }
)~"},
    {R"~({ c4 d e)~",
     R"~()~",
     R"~(input.vd:1:8: error: syntax error, unexpected end of input
{ c4 d 
       e
)~"},
};

const LexCase LEX_CASES[] = {
    {"notes", R"~(c4 d8. e16*2/3 r4 s2 R1*4 q8)~",
     R"~(NOTENAME_PITCH #<Pitch c >@0-1 | UNSIGNED 4@1-2 | NOTENAME_PITCH #<Pitch d >@3-4 | UNSIGNED 8@4-5 | '.'@5-6 | NOTENAME_PITCH #<Pitch e >@7-8 | UNSIGNED 16@8-10 | '*'@10-11 | FRACTION (2 . 3)@11-14 | RESTNAME "r"@15-16 | UNSIGNED 4@16-17 | RESTNAME "s"@18-19 | UNSIGNED 2@19-20 | MULTI_MEASURE_REST@21-22 | UNSIGNED 1@22-23 | '*'@23-24 | UNSIGNED 4@24-25 | CHORD_REPETITION@26-27 | UNSIGNED 8@27-28)~"},
    {"notes", R"~(4.5 4. 3/4 cis'' des,)~",
     R"~(REAL 4.5@0-3 | UNSIGNED 4@4-5 | '.'@5-6 | FRACTION (3 . 4)@7-10 | NOTENAME_PITCH #<Pitch cis >@11-14 | '\''@14-15 | '\''@15-16 | NOTENAME_PITCH #<Pitch des >@17-20 | ','@20-21)~"},
    {"notes", R"~(c-. d^"up" e_3 f\5 g:16)~",
     R"~(NOTENAME_PITCH #<Pitch c >@0-1 | '-'@1-2 | '.'@2-3 | NOTENAME_PITCH #<Pitch d >@4-5 | '^'@5-6 | STRING "up"@9-10 | NOTENAME_PITCH #<Pitch e >@11-12 | '_'@12-13 | UNSIGNED 3@13-14 | NOTENAME_PITCH #<Pitch f >@15-16 | E_UNSIGNED 5@16-18 | NOTENAME_PITCH #<Pitch g >@19-20 | ':'@20-21 | UNSIGNED 16@21-23)~"},
    {"notes", R"~(< c e g >4 << a >>)~",
     R"~(<@0-1 | NOTENAME_PITCH #<Pitch c >@2-3 | NOTENAME_PITCH #<Pitch e >@4-5 | NOTENAME_PITCH #<Pitch g >@6-7 | >@8-9 | UNSIGNED 4@9-10 | <<@11-13 | NOTENAME_PITCH #<Pitch a >@14-15 | >>@16-18)~"},
    {"notes", R"~(%{ long
 comment %} c % line
d)~",
     R"~(NOTENAME_PITCH #<Pitch c >@20-21 | NOTENAME_PITCH #<Pitch d >@29-30)~"},
    {"notes", "\"a\\\"b\\nc\" \"x\r\ny\"",
     R"~(STRING "a\"b\nc"@8-9 | STRING "x\ny"@15-16)~"},
    {"notes", R"~(\"my var" \"score" \rest)~",
     R"~(STRING "my var"@8-9 | \score@17-18 | \rest@19-24)~"},
    {"notes", R"~(#(+ 1 2) $(+ 1 2) #'sym)~",
     R"~(SCM_TOKEN (+ 1 2)@0-1 | NUMBER_IDENTIFIER 3@9-10 | SCM_TOKEN (quote sym)@18-19)~"},
    {"notes", R"~($(values 1 2) $(values) c)~",
     R"~(NUMBER_IDENTIFIER 1@0-1 | NUMBER_IDENTIFIER 2@0-1 | NOTENAME_PITCH #<Pitch c >@24-25)~"},
    {"initial", R"~(-3 4.5 4. .5 -x 3/4 foo-bar)~",
     R"~(REAL -3.0@0-2 | REAL 4.5@3-6 | REAL 4.0@7-9 | REAL 0.5@10-12 | '-'@13-14 | SYMBOL "x"@14-15 | FRACTION (3 . 4)@16-19 | SYMBOL "foo-bar"@20-27)~"},
    {"chords", R"~(c:m7/g)~",
     R"~(TONICNAME_PITCH #<Pitch c >@0-1 | :@1-2 | CHORD_MODIFIER ((3 . -1/2))@2-3 | UNSIGNED 7@3-4 | /@4-5 | TONICNAME_PITCH #<Pitch g >@5-6)~"},
    {"figures", R"~(<6 4+ [!-] _ 5\+ 6/ 7\\>)~",
     R"~(FIGURE_OPEN@0-1 | UNSIGNED 6@1-2 | UNSIGNED 4@3-4 | FIGURE_ALTERATION_EXPR "+ "@4-6 | FIGURE_ALTERATION_EXPR "[!-]"@6-10 | _@11-12 | UNSIGNED 5@13-14 | \+@14-16 | UNSIGNED 6@17-18 | '/'@18-19 | UNSIGNED 7@20-21 | \\@21-23 | FIGURE_CLOSE@23-24)~"},
    {"lyrics", R"~(a_b __ -- a1 "quoted" { x })~",
     R"~(SYMBOL "a b"@0-3 | __@4-6 | --@7-9 | SYMBOL "a"@10-11 | UNSIGNED 1@11-12 | STRING "quoted"@20-21 | '{'@22-23 | SYMBOL "x"@24-25 | '}'@26-27)~"},
    {"markup", R"~(\bold hello { world })~",
     R"~(MARKUP_FUNCTION #<procedure command args>@0-5 | markup?@0-5 | EXPECT_NO_MORE_ARGS@0-5 | SYMBOL "hello"@6-11 | '{'@12-13 | SYMBOL "world"@14-19 | '}'@20-21)~"},
    {"notes", R"~(﻿c ﻿d)~",
     R"~(NOTENAME_PITCH #<Pitch c >@3-4 | NOTENAME_PITCH #<Pitch d >@8-9)~"},
};

} // namespace

TEST(KestrunGrammarTables, SizesAndShape) {
    EXPECT_EQ(tab::RULES.size(), 617u);
    EXPECT_EQ(tab::NONTERMINAL_NAMES.size(), 205u);
    EXPECT_EQ(tab::TERMINAL_DISPLAY.size(), 132u);
    ASSERT_EQ(tab::ACTIONS.size(), 915u);
    ASSERT_EQ(tab::GOTOS.size(), 915u);
    ASSERT_EQ(tab::DEFAULT_REDUCTIONS.size(), 915u);
    std::size_t actions = 0, gotos = 0, defaults = 0, empty = 0;
    for (std::size_t s = 0; s < 915; ++s) {
        actions += tab::ACTIONS[s].size();
        gotos += tab::GOTOS[s].size();
        defaults += tab::DEFAULT_REDUCTIONS[s] >= 0;
        empty += tab::ACTIONS[s].empty();
        for (std::size_t i = 1; i < tab::ACTIONS[s].size(); ++i)
            EXPECT_LT(tab::ACTIONS[s][i - 1].terminal, tab::ACTIONS[s][i].terminal);
        for (const tab::ActionEntry& e : tab::ACTIONS[s]) EXPECT_NE(e.action, 0);
        // A state that reads no lookahead can only reduce.
        if (tab::ACTIONS[s].empty()) {
            EXPECT_GE(tab::DEFAULT_REDUCTIONS[s], 0);
        }
    }
    EXPECT_EQ(actions, 3564u);
    EXPECT_EQ(gotos, 3080u);
    EXPECT_EQ(defaults, 703u);
    EXPECT_EQ(empty, 552u);
    EXPECT_EQ(tab::NONTERMINAL_NAMES[0], "Accept");
    EXPECT_EQ(tab::RULES[0].lhs, 0);
    EXPECT_EQ(tab::RULES[0].length, 2);
    // Rule 510: NoteOrChord with its eight symbols; rule 616: MarkupItem.
    EXPECT_EQ(tab::NONTERMINAL_NAMES[tab::RULES[510].lhs], "NoteOrChord");
    EXPECT_EQ(tab::RULES[510].length, 8);
    EXPECT_EQ(tab::NONTERMINAL_NAMES[tab::RULES[616].lhs], "MarkupItem");
}

TEST(KestrunGrammarTables, TerminalNamesAndCharacterTokens) {
    const std::pair<std::uint16_t, std::string_view> names[] = {
        {0, "end of input"}, {1, "error"},          {2, "invalid token"},      {3, "\\accepts"},
        {24, "\\version-error"}, {41, "\\score-lines"}, {49, "\\new"},         {59, "\\\\"},
        {77, "EXPECT_NO_MORE_ARGS;"}, {78, "#{"},   {118, "EXPECT_NO_MORE_ARGS"}, {121, "'\\''"},
        {128, "'?'"},        {131, "UNARY_MINUS"},
    };
    for (const auto& [code, name] : names) EXPECT_EQ(tab::TERMINAL_DISPLAY[code], name) << code;
    std::string chars;
    for (int c = 0; c < 128; ++c)
        if (tab::char_token(static_cast<unsigned char>(c)) != tab::INVALID_TOKEN) chars += static_cast<char>(c);
    EXPECT_EQ(chars, "!'*+,-./:=?[]^_{}");
    EXPECT_EQ(tab::char_token('^'), 119);
    EXPECT_EQ(tab::char_token('<'), tab::INVALID_TOKEN);
}

TEST(KestrunDriver, ReductionViewAndErrorMessages) {
    std::vector<Value> values = {Value::fixnum(1), Value::fixnum(2), Value::fixnum(3), Value::fixnum(4)};
    std::vector<kestrun::input::Input> locations(4);
    for (std::size_t i = 0; i < 4; ++i) locations[i].start = i;
    kestrun::parser::driver::Reduction r{&values, 4, &locations, 4, nullptr, 2, {}};
    EXPECT_EQ(r.value(1), Value::fixnum(3));
    EXPECT_EQ(r.value(2), Value::fixnum(4));
    EXPECT_EQ(r.value(0), Value::fixnum(2));
    r.set_value(0, Value::fixnum(9));
    EXPECT_EQ(values[1], Value::fixnum(9));
    EXPECT_EQ(r.location(1).start, 2u);
    r.rule_length = 0;
    EXPECT_EQ(r.value(0), Value::fixnum(4));
    r.rule_length = 3;
    EXPECT_EQ(r.location(1).start, 1u);

    using kestrun::parser::driver::error_message;
    EXPECT_EQ(error_message(0, false, 0), "syntax error");
    // State 2 waits for the end of the input after a complete start symbol.
    EXPECT_EQ(error_message(2, true, tab::CHAR_RBRACE), "syntax error, unexpected '}', expecting end of input");
}

TEST(KestrunLexer, TokensInEachMode) {
    std::vector<std::string> got = on_library([] {
        kestrun::parse_test::collect_toplevel();
        std::vector<std::string> out;
        for (const LexCase& c : LEX_CASES)
            stderr_of([&] { out.push_back(kestrun::parse_test::tokens_in(c.mode, c.input)); });
        return out;
    });
    for (std::size_t i = 0; i < std::size(LEX_CASES); ++i)
        EXPECT_EQ(got[i], LEX_CASES[i].tokens) << LEX_CASES[i].mode << ": " << LEX_CASES[i].input;
}

TEST(KestrunLexer, DiagnosticsOfTheScanner) {
    std::vector<std::string> got = on_library([] {
        kestrun::parse_test::collect_toplevel();
        std::vector<std::string> out;
        for (const char* text : {"c \\unknownThing", "c @", "\xef\xbb\xbf" "c \xef\xbb\xbf" "d", "c \xff d"})
            out.push_back(stderr_of([&] { kestrun::parse_test::tokens_in("notes", text); }));
        return out;
    });
    EXPECT_NE(got[0].find("error: unknown command: `\\unknownThing'"), std::string::npos) << got[0];
    // "@" is a binding of the Scheme core, visible through the scopes.
    EXPECT_EQ(got[1], "");
    EXPECT_NE(got[2].find("<t>:1:4: warning: stray UTF-8 BOM encountered"), std::string::npos) << got[2];
    EXPECT_EQ(got[2].find("1:1"), std::string::npos) << got[2];
    EXPECT_NE(got[3].find("warning: non-UTF-8 input"), std::string::npos) << got[3];
}

TEST(KestrunParse, MusicOfSmallInputs) {
    std::vector<kestrun::parse_test::ParseOutcome> got = on_library([] {
        kestrun::parse_test::collect_toplevel();
        std::vector<kestrun::parse_test::ParseOutcome> out;
        for (const MusicCase& c : MUSIC_CASES) out.push_back(kestrun::parse_test::parse_text(c.input));
        for (const MusicCase& c : FUNCTION_CASES) out.push_back(kestrun::parse_test::parse_text(c.input));
        return out;
    });
    std::size_t i = 0;
    for (const MusicCase& c : MUSIC_CASES) {
        EXPECT_EQ(got[i].items, c.music) << c.input;
        EXPECT_EQ(got[i].err, "") << c.input;
        EXPECT_EQ(got[i].error_flags, 0) << c.input;
        ++i;
    }
    for (const MusicCase& c : FUNCTION_CASES) {
        EXPECT_EQ(got[i].items, c.music) << c.input;
        EXPECT_EQ(got[i].err, "") << c.input;
        ++i;
    }
}

TEST(KestrunParse, ErrorsAndRecovery) {
    std::vector<kestrun::parse_test::ParseOutcome> got = on_library([] {
        kestrun::parse_test::collect_toplevel();
        std::vector<kestrun::parse_test::ParseOutcome> out;
        for (const ErrorCase& c : ERROR_CASES) out.push_back(kestrun::parse_test::parse_text(c.input));
        return out;
    });
    for (std::size_t i = 0; i < std::size(ERROR_CASES); ++i) {
        EXPECT_EQ(got[i].items, ERROR_CASES[i].music) << ERROR_CASES[i].input;
        EXPECT_EQ(got[i].err, ERROR_CASES[i].diagnostics) << ERROR_CASES[i].input;
        EXPECT_FALSE(got[i].aborted) << ERROR_CASES[i].input;
    }
}

TEST(KestrunParse, IncludesAreFoundBesideTheFileOrOnThePath) {
    auto dir = kestrun::engine_test::fresh_dir("include");
    kestrun::engine_test::write_file(dir / "part.vd", "{ d4 }");
    auto got = on_library([&] {
        kestrun::parse_test::collect_toplevel();
        kestrun::file_path::append_search_dir(dir.string());
        auto found = kestrun::parse_test::parse_text("{ c4 }\n\\include \"part.vd\"\n");
        auto missing = kestrun::parse_test::parse_text("\\include \"not-there.vd\"\n");
        return std::pair{found, missing};
    });
    EXPECT_EQ(got.first.items, "(SequentialMusic elements=((NoteEvent duration=#<Duration 4 > pitch=#<Pitch c >))) ; "
                               "(SequentialMusic elements=((NoteEvent duration=#<Duration 4 > pitch=#<Pitch d >)))");
    EXPECT_EQ(got.first.err, "");
    EXPECT_NE(got.second.err.find("error: cannot find file: `not-there.vd'\n(search path: `"), std::string::npos)
        << got.second.err;
}

TEST(KestrunParserPrimitives, LookupsDefinitionsAndClones) {
    std::vector<std::string> got = on_library([] {
        kestrun::parse_test::collect_toplevel();
        std::vector<std::string> out;
        kestrun::parser::VdParser* p = kestrun::parser::VdParser::make();
        Value* slot = kestrun::scm::module_variable("vd", "%parser");
        kestrun_scheme::prims::control::Fluid* fluid = val::as_foreign<kestrun_scheme::prims::control::Fluid>(*slot);
        fluid->value = p->self;
        for (const char* text : {
                 "(vd:parser-lookup 'nothing-here #:default 3)",
                 "(vd:parser-lookup 'nothing-here)",
                 "(begin (vd:parser-define! 'x 1) (vd:parser-define-once! 'x 2) (vd:parser-lookup 'x))",
                 "(begin (vd:parser-define! 'u (if #f #f)) (vd:parser-define-once! 'u 5) (vd:parser-lookup 'u))",
                 "(vd:parser-set-note-names '())",
                 "(vd:vd-parser? (vd:parser-clone))",
                 "(vd:parser-has-error?)",
                 "(vd:parser-lookup \"x\")",
             })
            out.push_back(outcome(text));
        p->lexer->push_initial_state();
        out.push_back(outcome("(vd:parser-set-note-names '())"));
        p->lexer = nullptr;
        out.push_back(outcome("(vd:source-files (vd:parser-clone))"));
        out.push_back(outcome("(vd:parser-lookup 'x)"));
        fluid->value = val::kFalse;
        out.push_back(outcome("(vd:parser-error \"lost\")"));
        return out;
    });
    const std::vector<std::string> expected = {
        "3", "()", "1", "#<unspecified>", "#<unspecified>", "#t", "#f",
        "ERROR wrong-type-arg: In procedure vd:parser-lookup: Wrong type argument in position 1 (expecting symbol): \"x\"",
        "#<unspecified>", "()",
        "ERROR misc-error: In procedure vd:parser-lookup: parser has no lexer",
        "ERROR misc-error: In procedure vd:parser-error: lost",
    };
    EXPECT_EQ(got, expected);
}

TEST(KestrunParserPrimitives, ParseInitAndStringExpressions) {
    auto dir = kestrun::engine_test::fresh_dir("parseinit");
    kestrun::engine_test::write_file(dir / "bad-init.vd", "{ c4 \\nonsense }\n");
    std::vector<std::string> got = on_library([&] {
        kestrun::parse_test::collect_toplevel();
        kestrun::file_path::append_search_dir(dir.string());
        std::vector<std::string> out;
        out.push_back(stderr_of([&] { out.push_back(outcome("(vd:parse-init \"bad-init.vd\")")); }).empty() ? "quiet"
                                                                                                          : "reported");
        kestrun::parser::VdParser* p = kestrun::parser::VdParser::make();
        Value v = p->parse_string_expression("c4 d", "<expr>", 0);
        out.push_back(kestrun::parse_test::value_text(v));
        kestrun::parser::VdParser* q = kestrun::parser::VdParser::make();
        out.push_back(kestrun::parse_test::value_text(q->parse_string_expression("", "<expr>", 0)));
        return out;
    });
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0], "ERROR vd-file-failed: Throw to key `vd-file-failed' with args `(\"" + (dir / "bad-init.vd").string() + "\")'.");
    EXPECT_EQ(got[1], "reported");
    EXPECT_EQ(got[2], "(SequentialMusic elements=((NoteEvent duration=#<Duration 4 > pitch=#<Pitch c >) "
                      "(NoteEvent duration=#<Duration 4 > pitch=#<Pitch d >)))");
    EXPECT_EQ(got[3], "(Music void=#t)");
}

TEST(KestrunParse, EngravingInputsOfTheApplicationReadWithoutError) {
    const fs::path fixtures = fs::path(ONDREL_TEST_FIXTURES) / "engraving";
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(fixtures)) {
        if (entry.path().extension() != ".vd") continue;
        ++files;
        kestrun::engine_test::ScopedEnv data("KESTRUN_DATADIR", KESTRUN_SOURCE_DATADIR);
        auto run = kestrun::engine_test::run_kestrun({entry.path().string()});
        EXPECT_EQ(run.status, 0) << entry.path() << "\n" << run.err;
        EXPECT_EQ(run.err.find("error"), std::string::npos) << entry.path() << "\n" << run.err;
        EXPECT_EQ(run.err.find("warning"), std::string::npos) << entry.path() << "\n" << run.err;
    }
    EXPECT_EQ(files, 6u);
}

TEST(KestrunParse, PrefixesAndNoiseNeverCrash) {
    const fs::path sample = fs::path(ONDREL_TEST_FIXTURES) / "engraving" / "lead_sheet.vd";
    std::string text = kestrun::input::gulp_file(sample.string());
    ASSERT_FALSE(text.empty());
    std::size_t parsed = on_library([&] {
        kestrun::parse_test::collect_toplevel();
        std::size_t n = 0;
        // Every prefix: each ends the input in the middle of some construct.
        for (std::size_t len = 0; len <= text.size(); len += 1) {
            kestrun::parse_test::parse_text(std::string_view(text).substr(0, len));
            ++n;
        }
        std::mt19937 random(12345);
        std::uniform_int_distribution<int> byte(0, 255);
        const std::string alphabet = "{}<>()[]\\#$\"%'.,-_^!?*/=:|~ \n abcdefgrsq0123456789";
        std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
        for (int round = 0; round < 60; ++round) {
            std::string noise;
            for (int i = 0; i < 80; ++i)
                noise += round % 2 == 0 ? static_cast<char>(byte(random)) : alphabet[pick(random)];
            kestrun::parse_test::parse_text(noise);
            ++n;
        }
        return n;
    });
    EXPECT_EQ(parsed, text.size() + 1 + 60);
}

TEST(KestrunNestedProperty, SettingAndFlattening) {
    std::vector<std::string> got = on_library([] {
        using namespace kestrun::nested_property;
        auto read = [](const char* text) { return kestrun_scheme::eval::eval_str(text); };
        auto show = [](Value v) { return kestrun_scheme::printer::write_string(v); };
        std::vector<std::string> out;
        out.push_back(show(nested_property_alist(read("'((a . 1))"), read("'(a)"), Value::fixnum(2))));
        out.push_back(show(nested_property_alist(read("'((a . 1))"), read("'(b c)"), Value::fixnum(3))));
        out.push_back(show(nested_property_alist(read("'((b (c . 1) (d . 2)) (a . 0))"), read("'(b c)"), Value::fixnum(5))));
        out.push_back(show(nalist_to_alist(read("'(((details x) . 1) (details (x . 0) (y . 2)) (color . red))"), 1)));
        out.push_back(show(nalist_to_alist(read("'(((details x) . 1) (details (x . 0) (y . 2)) (#f . 0) (color . red))"), 2)));
        out.push_back(show(nested_property(read("'((a (b . 4)))"), read("'(a b)"), val::kFalse)));
        out.push_back(show(nested_property(read("'((a (b . 4)))"), read("'(a c)"), val::kFalse)));
        return out;
    });
    const std::vector<std::string> expected = {
        "((a . 2) (a . 1))",
        "((b (c . 3)) (a . 1))",
        "((b (c . 5) (c . 1) (d . 2)) (a . 0))",
        "((details (x . 1) (x . 0) (y . 2)) (details (x . 0) (y . 2)) (color . red))",
        "((details (x . 1) (x . 0) (y . 2)) (color . red))",
        "4",
        "#f",
    };
    EXPECT_EQ(got, expected);
}

TEST(KestrunContextDef, AcceptanceSets) {
    std::vector<std::string> got = on_library([] {
        kestrun::context_def::AcceptanceSet s;
        auto show = [&] {
            return kestrun_scheme::printer::write_string(s.accepted) + " " +
                   kestrun_scheme::printer::write_string(s.default_child);
        };
        auto sym = [](const char* n) { return val::intern(n); };
        std::vector<std::string> out;
        s.accept(sym("Staff"));
        s.accept(sym("Voice"));
        out.push_back(show());
        s.accept_default(sym("Staff"));
        out.push_back(show());
        s.accept(sym("Lyrics"));
        out.push_back(show());
        s.accept(sym("Staff"));
        out.push_back(show());
        s.deny(sym("Staff"));
        out.push_back(show());
        return out;
    });
    const std::vector<std::string> expected = {"(Voice Staff) ()", "(Staff Voice) Staff", "(Staff Lyrics Voice) Staff",
                                               "(Staff Lyrics Voice) Staff", "(Lyrics Voice) ()"};
    EXPECT_EQ(got, expected);
}

TEST(KestrunBookAndScore, Primitives) {
    std::vector<std::string> got = on_library([] {
        kestrun::parse_test::collect_toplevel();
        std::vector<std::string> out;
        for (const char* text : {
                 "(let ((b (vd:make-book (vd:make-output-def) #f 1 2 3))) (list (vd:book-header b) (vd:book-scores b)))",
                 "(let ((b (vd:make-book-part '()))) (vd:book-add-score! b 1) (vd:book-add-score! b 2) "
                 "(list (vd:book-scores b) (vd:book-paper b)))",
                 "(vd:make-page-permission-marker \"x\" 1)",
                 "(list (vd:page-marker? (vd:make-page-label-marker 'a)) (vd:page-marker? (vd:make-book-part '())))",
                 "(let ((s (vd:make-score (make-music 'Music 'error-found #t)))) (list (vd:score-error? s) (vd:score-music s)))",
                 "(vd:score-set-header! (vd:make-score (make-music 'Music)) 3)",
             })
            out.push_back(stderr_of([&] { out.push_back(outcome(text)); }));
        return out;
    });
    ASSERT_EQ(got.size(), 12u);
    EXPECT_EQ(got[0], "(#f (1 2 3))");
    EXPECT_EQ(got[2], "((2 1) #f)");
    EXPECT_EQ(got[4], "ERROR wrong-type-arg: In procedure vd:make-page-permission-marker: Wrong type argument in "
                      "position 1 (expecting symbol): \"x\"");
    EXPECT_EQ(got[6], "(#t #f)");
    EXPECT_EQ(got[8], "(#t ())");
    EXPECT_NE(got[9].find("errors found, ignoring music expression"), std::string::npos) << got[9];
    EXPECT_EQ(got[10], "ERROR wrong-type-arg: In procedure vd:score-set-header!: Wrong type argument in position 2 "
                       "(expecting module): 3");
}

TEST(KestrunParse, NestingAndIncludesAreCapped) {
    auto dir = kestrun::engine_test::fresh_dir("nesting");
    kestrun::engine_test::write_file(dir / "self.vd", "\\include \"self.vd\"\n");
    auto got = on_library([&] {
        kestrun::parse_test::collect_toplevel();
        kestrun::file_path::append_search_dir(dir.string());
        auto deep = kestrun::parse_test::parse_text(std::string(20000, '{') + " c4 " + std::string(20000, '}'));
        auto markup = kestrun::parse_test::parse_text("\\markup " + std::string(12000, '{') + " x");
        auto self = kestrun::parse_test::parse_text("\\include \"self.vd\"\n");
        return std::vector{deep, markup, self};
    });
    EXPECT_NE(got[0].err.find("error: input nested too deeply"), std::string::npos) << got[0].err.substr(0, 300);
    EXPECT_NE(got[1].err.find("error: input nested too deeply"), std::string::npos) << got[1].err.substr(0, 300);
    EXPECT_NE(got[2].err.find("error: includes nested too deeply: `self.vd'"), std::string::npos)
        << got[2].err.substr(0, 300);
}

TEST(KestrunParse, ProgramReportsEmbeddedSchemeErrorsAndGoesOn) {
    auto dir = kestrun::engine_test::fresh_dir("program-errors");
    kestrun::engine_test::write_file(dir / "broken.vd", "{ c #(car '()) d }\n{ e4 \\nonsense }\n");
    kestrun::engine_test::ScopedEnv data("KESTRUN_DATADIR", KESTRUN_SOURCE_DATADIR);
    auto run = kestrun::engine_test::run_kestrun({(dir / "broken.vd").string()});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("broken.vd:1:6: error: KScheme signaled an error for the expression beginning here"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("broken.vd:2:6: error: unknown command: `\\nonsense'"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("error: failed files: "), std::string::npos) << run.err;
}
