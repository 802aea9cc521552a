// The reader: datum syntax, options, positions and read errors.
#include <gtest/gtest.h>

#include "scheme_support.hpp"

using namespace kestrun_scheme;
using scheme_test::Case;

TEST(Reader, DatumSyntax) {
    std::vector<Case> cases = {
        {" ; only a comment\n  #| block |# #;(dropped datum) ", ""},
        {"(a . b) (. b) (1 2 . 3) ()", "(a . b) | b | (1 2 . 3) | ()"},
        {"#|a #| b |# c|# x", "x"},
        {"#!fancy comment !# y", "y"},
        {"[1 2] 'q `(a ,b ,@c)", "(1 2) | (quote q) | (quasiquote (a (unquote b) (unquote-splicing c)))"},
        {"#'a #`b #,c #,@d", "(syntax a) | (quasisyntax b) | (unsyntax c) | (unsyntax-splicing d)"},
        {"42 -7 +5 1.5 .5 -0.0 1e3 6/4 #x-ff #b101 #e1.5 #i1/4 1+2i +inf.0 -nan.0",
         "42 | -7 | 5 | 1.5 | 0.5 | -0.0 | 1000.0 | 3/2 | -255 | 5 | 3/2 | 0.25 | 1.0+2.0i | +inf.0 | +nan.0"},
        {"123456789012345678901234567890 -4611686018427387905",
         "123456789012345678901234567890 | -4611686018427387905"},
        {"+ - ... 1+ .foo a.b", "+ | - | ... | #{1+}# | .foo | a.b"},
        {"#t #true #TRUE #f #false #tru", "#t | #t | #t | #f | #f | #t | ru"},
        {R"(#\a #\space #\SPACE #\x41 #\x #\101 #\nul #\( #\))", R"(#\a | #\space | #\space | #\A | #\x | #\A | #\nul | #\( | #\))"},
        {R"("a\tb\x41;" "\x414" "line\
   next")", R"("a\tbA;" | "A4" | "line   next")"},
        {R"("\u00e9\U01F600")", "\"\xC3\xA9\xF0\x9F\x98\x80\""},
        {"#:key #{odd sym}# #{a\\x28;b}#", "#:key | #{odd sym}# | #{a\\x28;b}#"},
        {"#(1 (2) \"s\") #vu8(1 2 255) #u8(7) #1(a b)", "#(1 (2) \"s\") | #vu8(1 2 255) | #u8(7) | #(a b)"},
        {"#nil", "#f"},
        {"{a + b}", "#{\\x7b;a}# | + | #{b\\x7d;}#"},
        {"#!curly-infix {a + b + c} {a + b * c} {x} {} {f(x) * 2} ", "(+ a b c) | ($nfx$ a + b * c) | x | () | (* (f x) 2)"},
        {"#!fold-case ABC #!no-fold-case ABC", "abc | ABC"},
    };
    EXPECT_READS(cases);
}

TEST(Reader, ReadErrors) {
    std::vector<Case> cases = {
        {"(a . b c)", "ERROR read-error: #<unknown port>:1:9: missing close paren: c"},
        {"(a b", "ERROR read-error: #<unknown port>:1:5: unexpected end of input while searching for: )"},
        {"(a b]", "ERROR read-error: #<unknown port>:1:6: mismatched close paren: ]"},
        {")", "ERROR read-error: #<unknown port>:1:2: unexpected \")\""},
        {"#| never closed", "ERROR read-error: #<unknown port>:1:16: unterminated `#| ... |#' comment"},
        {"'", "ERROR read-error: #<unknown port>:1:2: unexpected end of input while reading quoted expression"},
        {R"("\q")", "ERROR read-error: #<unknown port>:1:4: invalid character in escape sequence: #\\q"},
        {R"("abc)", "ERROR read-error: #<unknown port>:1:5: unexpected end of input while reading string"},
        {R"(#\bogus)", "ERROR read-error: #<unknown port>:1:8: unknown character name bogus"},
        {R"(#\xd800)", "ERROR out-of-range: In procedure integer->char: Argument 1 out of range: 55296"},
        {"#q", "ERROR read-error: #<unknown port>:1:3: Unknown # object: \"#q\""},
        {"#xzz", "ERROR read-error: #<unknown port>:1:5: unknown # object: \"#xzz\""},
        {"#:1", "ERROR read-error: #<unknown port>:1:4: keyword prefix #: not followed by a symbol: 1"},
        {"#vu8(1 256)", "ERROR out-of-range: In procedure bytevector-u8-set!: Value out of range: 256"},
        {"#vx(1)", "ERROR read-error: #<unknown port>:1:4: invalid bytevector prefix: u"},
        {"#0()", "ERROR read-error: #<unknown port>:1:5: too few elements in array literal, need 1"},
        {"1e400", "ERROR out-of-range: In procedure string->number: Value out of range: 400"},
        {"#nix", "ERROR read-error: #<unknown port>:1:5: unexpected input while reading #nil: nix"},
    };
    EXPECT_READS(cases);
}

TEST(Reader, OptionsAndPositions) {
    std::vector<Case> cases = {
        {"(read-options)", "(square-brackets keywords #f positions)"},
        {"(read-options-interface '(positions keywords prefix)) (read-options)", "(keywords prefix positions)"},
        {"(read (open-input-string \":foo\"))", "#:foo"},
        {"(read-options-interface '(positions keywords postfix)) (read (open-input-string \"foo:\"))", "#:foo"},
        {"(read-options-interface '(positions square-brackets r7rs-symbols)) (read (open-input-string \"|a b|\"))",
         "#{a b}#"},
        {"(read-options-interface '(bogus))", "ERROR misc-error: In procedure read-options-interface: Unknown option name: bogus"},
        {"(read-options-interface 5)", "ERROR wrong-type-arg: In procedure read-options-interface: Wrong type argument in position 1: 5"},
        {"(read-options-interface '(positions square-brackets)) (read-enable 'curly-infix) (read (open-input-string \"{1 + 2}\"))",
         "(+ 1 2)"},
        {"(read-disable 'curly-infix) (memq 'curly-infix (read-options))", "#f"},
        {"(define p (open-input-string \"x\\n\\n  (a b)\")) (read p) (source-properties (read p))",
         "((filename . #f) (line . 2) (column . 2))"},
        {"(read-hash-extend #\\~ (lambda (c port) (list 'tilde (read port)))) (read (open-input-string \"#~x\"))",
         "(tilde x)"},
        {"(read-hash-extend #\\~ #f) (read (open-input-string \"#~x\"))",
         "ERROR read-error: #<unknown port>:1:3: Unknown # object: \"#~\""},
        {"(read-hash-extend 'x car)", "ERROR wrong-type-arg: In procedure read-hash-extend: Wrong type argument in position 1: x"},
    };
    EXPECT_CASES(cases);
}

TEST(Reader, BytestringsDirectivesAndEscapes) {
    std::vector<Case> cases = {
        {"(read-options-interface '(positions square-brackets bytestrings)) (read (open-input-string \"#u8\\\"ab\\\\x41;\\\\n\\\"\"))",
         "#vu8(97 98 65 10)"},
        {"(read (open-input-string \"#u8\\\"\\x14\\\"\"))", "#vu8(20)"},
        {"(read (open-input-string \"#u8\\\"\\x13\\\"\"))",
         "ERROR bytestring-error: Throw to key `bytestring-error' with args `(#f \"bytestring char not in valid ASCII range\" (#\\dc3) #f)'."},
        {"(read (open-input-string \"#u8\\\"\\\\x0041;\\\\xzz\\\"\"))",
         "ERROR bytestring-error: Throw to key `bytestring-error' with args `(#f \"non-hex first character in bytestring hex escape\" (#\\z) #f)'."},
        {"(read (open-input-string \"#u8\\\"a\\\\  \\n   b\\\"\"))", "#vu8(97 98)"},
        {"(read (open-input-string \"#u8(1 2)\"))", "#u8(1 2)"},
        {"(read-options-interface '(positions square-brackets)) (read (open-input-string \"#!r6rs \\\"\\\\x41;\\\"\"))", "\"A\""},
        {"(define p (open-input-string \"#!fold-case ABC DEF\")) (list (read p) (read p))", "(abc def)"},
        {"(read-options-interface '(positions square-brackets hungry-eol-escapes)) (read (open-input-string \"\\\"a\\\\\\n    b\\\"\"))",
         "\"ab\""},
        {"(read-options-interface '(positions square-brackets)) (read (open-input-string \"\\\"a\\\\\\n    b\\\"\"))",
         "\"a    b\""},
        {"(read (open-input-string \"#2:2:2((1 2) (3 4))\"))",
         "#2((1 2) (3 4))"},
        {"(read (open-input-string \"#2:2((1 2))\"))",
         "ERROR read-error: #<unknown port>:1:12: the number of shape specifications must match the array rank"},
        {"(read (open-input-string \"#1:-1(a)\"))", "ERROR read-error: #<unknown port>:1:7: array length must be non-negative"},
        {"(read (open-input-string \"#1(a . b)\"))", "ERROR wrong-type-arg: In procedure map: Not a list: (a . b)"},
        {"(read (open-input-string \"#(\"))", "ERROR read-error: #<unknown port>:1:3: unexpected end of input while searching for: )"},
    };
    EXPECT_CASES(cases);
}
