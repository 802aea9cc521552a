#include "sketch/syntax/ast_parser.hpp"
#include "sketch/syntax/tokenizer.hpp"
#include "syntax_dump.hpp"

#include <gtest/gtest.h>

namespace ondrel::sketch {
namespace {

using testing::dump;

std::string parsedDump(std::string_view text) { return dump(ASTParser::parseFile(text)); }

struct ParseCase {
    const char* text;
    const char* tree;
};

TEST(Parser, TopLevel) {
    const ParseCase cases[] = {
        {"", ""},
        {"melody = { c4 }", "melody={ note(c=0/0/3:4) }"},
        {"violin2 = \"x\"", "violin2=\"x\""},
        {"a = #t b = 3", "a=scm:#t ; b=n:3"},
        {"\\header { title = \"T\" composer = \"C\" }", "header{ title=\"T\" composer=\"C\" }"},
        {"\\score { \\new Staff \\melody }", "score{ (\\new w:Staff var:melody) }"},
        {"\\paper { x = { y } = }", "(\\paper)"},
        {"\\layout { \\context { \\Staff } indent = 0 }", "(\\layout)"},
        {"\\foo { a = b = }", "(\\foo)"},
        {"\\foo { c4 }", "(\\foo { note(c=0/0/3:4) })"},
        {"\\bar \"|.\"", "(\\bar \"|.\")"},
        {"#(define x 1)", "scm:#(define x 1)"},
        {"<< { c } >>", "<< { note(c=0/0/3) } >>"},
        {"\\version \"2.24.0\" \\include \"arabic.vd\"", "(\\version \"2.24.0\") ; (\\include \"arabic.vd\")"},
    };
    for (const auto& c : cases) EXPECT_EQ(parsedDump(c.text), c.tree) << c.text;
}

TEST(Parser, Music) {
    const ParseCase cases[] = {
        {"x = { c4 c c4. c4.. c\\breve c4*3 c4*2/3 R1*4 r4 s2 }",
         "x={ note(c=0/0/3:4) note(c=0/0/3) note(c=0/0/3:4.) note(c=0/0/3:4..) note(c=0/0/3:breve) "
         "note(c=0/0/3:4*3/1) note(c=0/0/3:4*2/3) R:1*4/1 r:4 s:2 }"},
        {"x = { cs''?8 bf,!16 e:16 e: }",
         "x={ note(cs''?=0/2/5?:8) note(bf,!=6/-2/2!:16) note(e=2/0/3 trem16) note(e=2/0/3 trem0) }"},
        {"x = { <c e g>2 <c~ e\\parenthesize g>4 }",
         "x={ chord(c@1:8 e@1:10 g@1:12 >:2) chord(c~@1:17 e@1:20 g(p)@1:35 >:4) }"},
        {"x = \\drummode { bd4 <bd sn>4 }", "x=(\\drummode { drum(bd:4) drum(bd,sn:4) })"},
        {"x = \\figuremode { <6 4>4 <6+ 4> <_!> <> r }",
         "x=(\\figuremode { fig(6 4:4) fig(6+ 4) fig(_!) fig() r })"},
        {"x = \\figuremode { <6\\+ [5] \\! \\\\ / - > }", "x=(\\figuremode { fig(6\\+ [5] \\! \\\\ / -) })"},
        {"x = \\chordmode { c4:m7/g c:7 c: c <c e g> }",
         "x=(\\chordmode { cs(c:4 q=m7 /g) cs(c q=7) cs(c q=) cs(c) chord(c@1:36 e@1:38 g@1:40 >) })"},
        {"x = \\new Staff = \"up\" \\with { a = 1 } { c }",
         "x=(\\new w:Staff \"up\" (\\with block{ a=n:1 }) { note(c=0/0/3) })"},
        {"x = \\new Voice { c } \\addlyrics { la } \\addlyrics { lo }",
         "x=(\\new w:Voice (\\addlyrics (\\addlyrics { note(c=0/0/3) } lyrics: la ) lyrics: lo ))"},
    };
    for (const auto& c : cases) EXPECT_EQ(parsedDump(c.text), c.tree) << c.text;
    EXPECT_EQ(parsedDump("x = { \\melody \\melody2 | \\\\ #red }"), "x={ var:melody var:melody2 | \\\\ scm:#red }");
}

TEST(Parser, Commands) {
    const ParseCase cases[] = {
        {"x = { \\time 3/4 \\time 2,2,3 7/8 }", "x={ (\\time meter:3/4) (\\time meter:2,2,3,7/8) }"},
        {"x = { \\tempo \"Allegro\" }", "x={ (\\tempo \"Allegro\") }"},
        {"x = { \\tempo \"Allegro\" c }", "x={ (\\tempo \"Allegro\") note(c=0/0/3) }"},
        {"x = { \\tempo \"Allegro\" 4 = 120 \\tempo \"Grave\" \\breve = 40 \\tempo 4. = 60 }",
         "x={ (\\tempo tempo:\"Allegro\":4=120) (\\tempo tempo:\"Grave\":breve=40) (\\tempo tempo::4.=60) }"},
        {"x = { \\tuplet 3/2 { c8 c c } \\tuplet 3/2 4 { c8 c c } }",
         "x={ (\\tuplet frac:3/2 { note(c=0/0/3:8) note(c=0/0/3) note(c=0/0/3) }) (\\tuplet frac:3/2 dur:4 { "
         "note(c=0/0/3:8) note(c=0/0/3) note(c=0/0/3) }) }"},
        {"x = { \\partial 8 }", "x={ (\\partial dur:8) }"},
        {"x = \\relative c' { c }", "x=(\\relative w:c' { note(c=0/0/3) })"},
        {"x = \\relative { c }", "x=(\\relative { note(c=0/0/3) })"},
        {"x = \\relative { c:m7 }", "x=(\\relative { cs(c q=m7) })"},
        {"x = \\relative { bd4 \\drummode { sn } } y = { c }",
         "x=(\\relative { drum(bd:4) (\\drummode { drum(sn) }) }) ; y={ note(c=0/0/3) }"},
        {"x = { \\change Staff = \"down\" }", "x={ (\\change w:Staff \"down\") }"},
        {"x = { \\override Staff.TimeSignature.stencil = ##f }",
         "x={ (\\override w:Staff.TimeSignature.stencil scm:##f) }"},
        {"x = { \\set Staff.instrumentName = \\markup \\bold \"V\" }",
         "x={ (\\set w:Staff.instrumentName markup(\\bold \"V\")) }"},
        {"x = { \\key d \\major \\clef \"bass\" \\clef treble }",
         "x={ (\\key w:d cmd:major) (\\clef \"bass\") (\\clef w:treble) }"},
        {"x = { \\mark \\default \\mark \"A\" \\mark \\markup A }",
         "x={ (\\mark cmd:default) (\\mark \"A\") (\\mark markupA) }"},
        {"x = { \\ottava #1 \\afterGrace 7/8 c1 { d } \\afterGrace c1 { d } }",
         "x={ (\\ottava scm:#1) (\\afterGrace frac:7/8 note(c=0/0/3:1) { note(d=1/0/3) }) (\\afterGrace "
         "note(c=0/0/3:1) { note(d=1/0/3) }) }"},
        {"x = { \\footnote #'(0 . 3) \"t\" c4 \\footnote \"*\" #'(1 . 1) \\markup x c }",
         "x={ (\\footnote scm:#'(0 . 3) \"t\" note(c=0/0/3:4)) (\\footnote \"*\" scm:#'(1 . 1) markupx "
         "note(c=0/0/3)) }"},
        {"x = \\lyricmode { } y = \\lyricmode {}", "x=(\\lyricmode lyrics: ) ; y=(\\lyricmode lyrics:)"},
        {"x = { \\lyricsto \"v\" \\lyricmode { la } }", "x={ (\\lyricsto \"v\" (\\lyricmode lyrics: la )) }"},
        {"x = { \\transpose c d { c } \\fixed c' { c } }",
         "x={ (\\transpose w:c w:d { note(c=0/0/3) }) (\\fixed w:c' { note(c=0/0/3) }) }"},
        {"x = { \\once \\override NoteHead.color = #red \\revert Stem.direction \\shape #'((0 . 0)) Slur }",
         "x={ (\\once (\\override w:NoteHead.color scm:#red)) (\\revert w:Stem.direction) (\\shape "
         "scm:#'((0 . 0)) w:Slur) }"},
        {"x = { \\tweak color #red c \\repeat volta 2 { c } \\alternative { { c } } }",
         "x={ (\\tweak w:color scm:#red note(c=0/0/3)) (\\repeat w:volta n:2 { note(c=0/0/3) }) (\\alternative "
         "{ { note(c=0/0/3) } }) }"},
        {"x = { \\grace { c16 } \\voiceOne \\slurDashed \\parenthesize c }",
         "x={ (\\grace { note(c=0/0/3:16) }) (\\voiceOne) (\\slurDashed) (\\parenthesize note(c=0/0/3)) }"},
    };
    for (const auto& c : cases) EXPECT_EQ(parsedDump(c.text), c.tree) << c.text;
    // In drum mode the flag is restored after the music.
    ASTParser parser(Tokenizer::tokenize("\\drummode { bd } c4"));
    parser.parseMusic(false);
    EXPECT_FALSE(parser.drumMode);
    EXPECT_EQ(dump(parser.parseMusic(false)), "note(c=0/0/3:4)");
}

TEST(Parser, PostEvents) {
    const ParseCase cases[] = {
        {"x = { c4-. }", "x={ note(c=0/0/3:4 [staccato<-.>@1:9]) }"},
        {"x = { c4^\"t\" c4_3 c4-> c4-^ c4-! }",
         "x={ note(c=0/0/3:4 [^text:t<^\"t\">@1:9]) note(c=0/0/3:4 [_finger:3<_3>@1:16]) note(c=0/0/3:4 "
         "[short:><->>@1:21]) note(c=0/0/3:4 [short:^<-^>@1:26]) note(c=0/0/3:4 [short:!<-!>@1:31]) }"},
        {"x = { c4\\accent\\f c4\\foo }",
         "x={ note(c=0/0/3:4 [art:accent<\\accent>@1:9 art:f<\\f>@1:16]) note(c=0/0/3:4) var:foo }"},
        {"x = { c4-\\foo }", "x={ note(c=0/0/3:4 [art:foo<-\\foo>@1:9]) }"},
        {"x = { c4( d) c\\< d\\! c\\( d\\) c[ d] c\\> }",
         "x={ note(c=0/0/3:4 [sym:(<(>@1:9]) note(d=1/0/3 [sym:)<)>@1:12]) note(c=0/0/3 [sym:\\<<\\<>@1:15]) "
         "note(d=1/0/3 [sym:\\!<\\!>@1:19]) note(c=0/0/3 [sym:\\(<\\(>@1:23]) note(d=1/0/3 [sym:\\)<\\)>@1:27]) "
         "note(c=0/0/3 [sym:[<[>@1:31]) note(d=1/0/3 [sym:]<]>@1:34]) note(c=0/0/3 [sym:\\><\\>>@1:37]) }"},
        {"x = { c4~ d r }", "x={ note(c=0/0/3:4 ~) note(d=1/0/3) r }"},
        {"x = { c4-\\tweak color #red -> }",
         "x={ note(c=0/0/3:4 [short:>(t)<-\\tweak color #red ->>@1:9]) }"},
        {"x = { c4^\\tweak color #red \\accent }",
         "x={ note(c=0/0/3:4 [^art:accent(t)<^\\tweak color #red \\accent>@1:9]) }"},
        {"x = { c4-\\tweak Y-offset #2 \\tweak X.y 3 ( }",
         "x={ note(c=0/0/3:4 [sym:((t)<-\\tweak Y-offset #2 \\tweak X.y 3 (>@1:9]) }"},
        {"x = { c4-\\parenthesize\\accent c-\\parenthesize -. }",
         "x={ note(c=0/0/3:4 [art:accent(p)<-\\parenthesize\\accent>@1:9]) note(c=0/0/3 "
         "[staccato(p)<-\\parenthesize -.>@1:32]) }"},
        {"x = { c4-\\markup \\italic \"x\" }",
         "x={ note(c=0/0/3:4 [markup(\\italic \"x\")<-\\markup \\italic \"x\">@1:9]) }"},
    };
    for (const auto& c : cases) EXPECT_EQ(parsedDump(c.text), c.tree) << c.text;
    // After a chord symbol the post-events stop at "~", which cannot start music.
    auto outcome = ASTParser::parse(Tokenizer::tokenize("x = \\chordmode { c4:m7~ }"));
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->message, "Expected music, found '~'");
}

TEST(Parser, Markup) {
    const ParseCase cases[] = {
        {"\\markup \\bold \"x\"", "(\\markup markup(\\bold \"x\"))"},
        {"\\markup \\bold { a b }", "(\\markup markup(\\bold { a b }))"},
        {"\\markup \\fontsize #2 \"x\"", "(\\markup markup(\\fontsize scm:#2 \"x\"))"},
        {"\\markup \\fontsize \"x\"", "(\\markup markup(\\fontsize \"x\"))"},
        {"\\markup \\musicglyph \"a.b\"", "(\\markup markup(\\musicglyph scm:\"a.b\"))"},
        {"\\markup \\hspace #2", "(\\markup markup(\\hspace scm:#2))"},
        {"\\markup \\combine \\sharp \\flat", "(\\markup markup(\\combine (\\sharp) (\\flat)))"},
        {"\\markup { \\combine \\sharp }", "(\\markup markup{ (\\combine (\\sharp)) })"},
        {"\\markup \\override #'(font-size . 3) \"x\"", "(\\markup markup(\\override scm:#'(font-size . 3) \"x\"))"},
        {"\\markup \\foo #1 #2 \"x\"", "(\\markup markup(\\foo scm:#1 scm:#2 \"x\"))"},
        {"\\markup { \\foo }", "(\\markup markup{ (\\foo) })"},
        {"\\markup \\with-url # \"a\\\"b\" x", "(\\markup markup(\\with-url scm:#\"a\\\"b\" x))"},
        {"\\markup 12", "(\\markup markup12)"},
    };
    for (const auto& c : cases) EXPECT_EQ(parsedDump(c.text), c.tree) << c.text;

    for (const char* yes : {"#t", "#f", "##t", "##f", "#'x", "#-3", "#0.25", "#'(0 . 3)", "#12"}) {
        EXPECT_TRUE(isLiteralSchemeValue(yes)) << yes;
    }
    for (const char* no : {"#'(1 ,x)", "#1.", "#-", "#'", "#", "#(foo)", "#red", "#.5", "x"}) {
        EXPECT_FALSE(isLiteralSchemeValue(no)) << no;
    }
}

TEST(Parser, SpansAndPositions) {
    auto tokens = Tokenizer::tokenize("melody = { c4 }");
    ParsedSource source = ASTParser::parseSource(tokens);
    EXPECT_EQ(source.spans.at(VdPosition{1, 1}), (IntRange{0, 6}));
    EXPECT_EQ(source.spans.at(VdPosition{1, 10}), (IntRange{2, 6}));
    EXPECT_EQ(source.spans.at(VdPosition{1, 12}), (IntRange{3, 5}));

    // Comment tokens count in span ranges.
    auto withComment = Tokenizer::tokenize("a = 1\n% sketch: x\nb = { c }");
    ParsedSource second = ASTParser::parseSource(withComment);
    EXPECT_EQ(second.spans.at(VdPosition{3, 1}), (IntRange{4, 9}));
    ASSERT_EQ(second.file.comments.size(), 1u);
    EXPECT_EQ(second.file.comments[0],
              (DialectComment{DialectComment::Kind::sketch("x"), VdPosition{2, 1}}));

    // Chord pitches get their own one-token spans.
    ParsedSource chord = ASTParser::parseSource(Tokenizer::tokenize("x = { <c e>4 }"));
    EXPECT_EQ(chord.spans.at(VdPosition{1, 8}), (IntRange{4, 5}));

    // Plain comments are dropped; only sketch comments are kept.
    auto onlyComments = Tokenizer::tokenize("% sketch: a\n% plain\n%{ b %}", Tokenizer::Options::editor());
    auto parsed = ASTParser::parse(onlyComments);
    EXPECT_TRUE(parsed.source.file.items.empty());
    EXPECT_EQ(parsed.source.file.comments.size(), 1u);
    EXPECT_FALSE(parsed.error);
    EXPECT_FALSE(parsed.source.unfinished);
}

TEST(Parser, PartialResult) {
    const std::string text = "a = { c }\nb = { d }\nc = { e | ) }\n% sketch: z\n";
    auto outcome = ASTParser::parse(Tokenizer::tokenize(text));
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->errorDescription(), "3:11: Expected music, found ')'");
    EXPECT_EQ(dump(outcome.source.file), "a={ note(c=0/0/3) } ; b={ note(d=1/0/3) }");
    EXPECT_EQ(outcome.source.unfinished, (IntRange{10, 16}));
    EXPECT_EQ(outcome.source.file.comments.size(), 1u);

    // An error past the last token runs the unfinished range to the end of the input.
    auto atEnd = ASTParser::parse(Tokenizer::tokenize("a = { c }\nb =\n% sketch: q"));
    ASSERT_TRUE(atEnd.error);
    EXPECT_EQ(atEnd.error->message, "Expected music, found end of file");
    EXPECT_EQ(atEnd.source.unfinished, (IntRange{5, 8}));

    auto empty = ASTParser::parse({});
    EXPECT_FALSE(empty.error);
    EXPECT_TRUE(empty.source.spans.empty());
}

// Deep nesting is refused with a syntax error instead of exhausting the stack.
TEST(Parser, NestingIsCapped) {
    std::string deep = "x = ";
    for (int i = 0; i < 5000; ++i) deep += "{ ";
    auto outcome = ASTParser::parse(Tokenizer::tokenize(deep));
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->message, "Nesting deeper than 100 levels at line 1");

    std::string markup = "\\markup ";
    for (int i = 0; i < 5000; ++i) markup += "\\bold ";
    EXPECT_TRUE(ASTParser::parse(Tokenizer::tokenize(markup)).error);

    std::string lyrics = "x = \\new Voice { c }";
    for (int i = 0; i < 5000; ++i) lyrics += " \\addlyrics { a }";
    EXPECT_TRUE(ASTParser::parse(Tokenizer::tokenize(lyrics)).error);

    std::string fine = "x = ";
    for (int i = 0; i < 90; ++i) fine += "{ ";
    for (int i = 0; i < 90; ++i) fine += "} ";
    EXPECT_FALSE(ASTParser::parse(Tokenizer::tokenize(fine)).error);
}

// Nested \relative music that fails to read retries within a budget.
TEST(Parser, RelativeRetriesAreBounded) {
    std::string text = "x = ";
    for (int i = 0; i < 30; ++i) text += "\\relative { ";
    text += "~";
    auto outcome = ASTParser::parse(Tokenizer::tokenize(text));
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->message, "Expected music, found '~'");
}

} // namespace
} // namespace ondrel::sketch

namespace ondrel::sketch {
namespace {

TEST(SyntaxTree, AllNodesAndEquality) {
    VdFile file = ASTParser::parseFile("x = \\repeat volta 2 { c << d \\with { a = { e } } >> }");
    const auto& value = file.items[0].kind.get<VdTopLevelItem::Kind::Assignment>()->assignment.value;
    const VdMusic& repeat = *std::get<VdValue::Music>(value.value).music;
    std::vector<std::string> nodes;
    for (const auto& node : repeat.allNodes()) nodes.push_back(testing::dump(node).substr(0, 8));
    EXPECT_EQ(nodes, (std::vector<std::string>{"(\\repeat", "{ note(c", "note(c=0", "<< note(", "note(d=1",
                                               "(\\with b"}));
    const VdMusic& body = *std::get<Argument::Music>(
                               std::get<VdMusic::Kind::Command>(repeat.kind.value).args[2].value).music;
    EXPECT_EQ(body.allNodes().size(), 5u);  // the assignments of \with are not entered

    VdMusic moved = repeat;
    EXPECT_EQ(moved, repeat);
    moved.position.column += 1;
    EXPECT_NE(moved, repeat);
    EXPECT_NE((VdFraction{1, 2}), (VdFraction{2, 4}));
    EXPECT_EQ(std::hash<VdDuration>{}(VdDuration{4, 1, {{3, 2}}}), std::hash<VdDuration>{}(VdDuration{4, 1, {{3, 2}}}));
}

} // namespace
} // namespace ondrel::sketch
