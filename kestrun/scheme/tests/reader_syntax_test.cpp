// Reading text with each reader extension: comments and directives, hash
// syntax, bytestrings and curly-infix expressions.
#include <gtest/gtest.h>

#include <functional>

#include "scheme_support.hpp"

using namespace kestrun_scheme;
using scheme_test::Case;

namespace {

// Reads every case under the read options that set() establishes.
void expect_reads_with(const std::function<void(reader::ReadOptions&)>& set, const std::vector<Case>& cases) {
    auto results = run([&] {
        set(reader::read_options());
        std::vector<std::string> out;
        for (const Case& c : cases) out.push_back(scheme_test::read_outcome(c.text));
        return out;
    });
    for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(results[i], cases[i].expected) << "reading: " << cases[i].text;
}

std::string bytestring_error(const std::string& message, const std::string& irritants) {
    return "ERROR bytestring-error: Throw to key `bytestring-error' with args `(#f \"" + message + "\" " + irritants +
           " #f)'.";
}

} // namespace

TEST(ReaderSyntax, TokensCommentsAndDirectives) {
    std::vector<Case> cases = {
        {"(a .)", "ERROR read-error: #<unknown port>:1:6: unexpected \")\""},
        {"#;", "ERROR read-error: #<unknown port>:1:3: unexpected end of input while reading #; comment"},
        {"#!/usr/bin/env x !# 2", "2"},
        {"#! a ! b !!# 3", "3"},
        {"#!unknown-word comment !# 4", "4"},
        {"#! never closed", "ERROR read-error: #<unknown port>:1:16: unterminated `#! ... !#' comment"},
        {"#!r6rs [a b] \"\\x41;\" [c]", "(a b) | \"A\" | (c)"},
        {"#!fold-case ABC 1E2 #X1F \xC3\x84" "BC", "abc | 100.0 | 31 | \xC3\xA4" "bc"},
        {"#!fold-case \xC4\xB0", "i\xCC\x87"},
        {"\"ab\\x4\"", "ERROR read-error: #<unknown port>:1:8: invalid character in escape sequence: #\\\""},
        {"\"a\\\r\nb\"", "ERROR read-error: #<unknown port>:1:1: invalid character in escape sequence: #\\return"},
        {"\"\\uD800\"", "ERROR out-of-range: In procedure integer->char: Argument 1 out of range: 55296"},
        {"\"a\\\n   b\"", "\"a   b\""},
        {"|a b|", "|a | b|"},
        {"f(x)", "f | (x)"},
        {"a'b", "a'b"},
    };
    EXPECT_READS(cases);
    expect_reads_with([](reader::ReadOptions& o) { o.r7rs_symbols = value::kTrue; },
                      {{"|a b| |\\x41;| |x\\|y|", "#{a b}# | A | x|y"},
                       {"|a\\\"|", "ERROR read-error: #<unknown port>:1:5: invalid character in escape sequence: #\\\""},
                       {"|abc", "ERROR read-error: #<unknown port>:1:5: unexpected end of input while reading string"}});
    expect_reads_with([](reader::ReadOptions& o) { o.keywords = value::intern("postfix"); },
                      {{"foo: : 1: a:b", "#:foo | #{:}# | #{1:}# | a:b"}});
    expect_reads_with([](reader::ReadOptions& o) { o.keywords = value::intern("prefix"); },
                      {{":foo : bar", "#:foo | #:bar"},
                       {":1", "ERROR wrong-type-arg: In procedure symbol->keyword: Wrong type argument in position 1 "
                              "(expecting symbol): 1"},
                       {":", "ERROR read-error: #<unknown port>:1:2: unexpected end of input while reading :keyword"}});
}

TEST(ReaderSyntax, HashSyntax) {
    std::vector<Case> cases = {
        {"#tru x", "#t | ru | x"},
        {"#tRuE #FALSE", "#t | #f"},
        {"#F32(1 2)", "#f | 32 | (1 2)"},
        {"#f64(1 2)", "#f64(1.0 2.0)"},
        {"#\\a\xE2\x97\x8C", "#\\a"},
        {"#\\X41", "ERROR read-error: #<unknown port>:1:6: unknown character name X41"},
        {"#\\x110000", "ERROR out-of-range: In procedure integer->char: Argument 1 out of range: 1114112"},
        {"#\\sp #\\DEL #\\nl #\\np #\\alarm", "#\\space | #\\delete | #\\newline | #\\page | #\\alarm"},
        {"#\\", "ERROR read-error: #<unknown port>:1:3: unexpected end of input after #\\"},
        {"#", "ERROR read-error: #<unknown port>:1:2: unexpected end of input after #"},
        {"#*1011 #*", "#*1011 | #*"},
        {"#0(x) #s8(1 -2) #2u8((1 2)(3 4)) #1@1(a b)", "#0(x) | #s8(1 -2) | #2u8((1 2) (3 4)) | #1@1(a b)"},
        {"#{a}b}# #{}# #{a}}#", "#{a\\x7d;b}# | #{}# | #{a\\x7d;}#"},
        {"#{abc", "ERROR read-error: #<unknown port>:1:6: end of input while reading symbol"},
        {"#: foo", "#:foo"},
        {"#!fold-case #nIL", "#f"},
        {"#vx", "ERROR read-error: #<unknown port>:1:4: invalid bytevector prefix: u"},
        {"#vu9", "ERROR read-error: #<unknown port>:1:5: invalid bytevector prefix: 8"},
        {"#(a . b)", "ERROR wrong-type-arg: In procedure map: Not a list: (a . b)"},
        {"#vu8(a)", "ERROR wrong-type-arg: In procedure bytevector-u8-set!: Wrong type argument in position 3: a"},
        {"#'", "ERROR read-error: #<unknown port>:1:3: unexpected end of input while reading syntax expression"},
    };
    EXPECT_READS(cases);
}

TEST(ReaderSyntax, Bytestrings) {
    expect_reads_with(
        [](reader::ReadOptions& o) { o.bytestrings = value::kTrue; },
        {
            {"#u8\"abc\" #u8\"\"", "#vu8(97 98 99) | #vu8()"},
            {"#u8(1 2)", "#u8(1 2)"},
            {"#u8\"\\x41;\\x041;\\x0041;\\x0;\\x00;\\xff;\"", "#vu8(65 65 65 0 0 255)"},
            {"#u8\"\\a\\b\\t\\n\\r\\\"\\\\\\|\"", "#vu8(7 8 9 10 13 34 92 124)"},
            {"#u8\"\\x123;\"", bytestring_error("not bytestring hex escape semicolon", "(#\\3)").c_str()},
            {"#u8\"\\x;a\"", bytestring_error("non-hex first character in bytestring hex escape", "(#\\;)").c_str()},
            {"#u8\"\\x;\"", bytestring_error("non-hex second character in bytestring hex escape", "(#\\\")").c_str()},
            {"#u8\"\\x0", bytestring_error("end of input at first bytestring hex escape char", "()").c_str()},
            {"#u8\"\\x4", bytestring_error("end of input at second bytestring hex escape char", "()").c_str()},
            {"#u8\"\\xg;\"", bytestring_error("non-hex first character in bytestring hex escape", "(#\\g)").c_str()},
            {"#u8\"\\x41", bytestring_error("not bytestring hex escape semicolon", "(#<eof>)").c_str()},
            {"#u8\"\xC3\xA9\"", bytestring_error("bytestring char not in valid ASCII range", "(#\\\xC3\xA9)").c_str()},
            {"#u8\"\\  \n    z\"", "#vu8(122)"},
            {"#u8\"a\\\n  b\"", "#vu8(97 98)"},
            {"#u8\"\\ z\"",
             bytestring_error("expected newline after backslash and optional spaces", "(#\\space)").c_str()},
            {"#u8\"\\q\"", bytestring_error("unexpected character after bytesstring backslash", "(#\\q)").c_str()},
            {"#u8\"ab", bytestring_error("unexpected end of input while reading bytestring", "()").c_str()},
            {"#u8\"\\", bytestring_error("unexpected end of input within escape sequence", "()").c_str()},
        });
    std::vector<Case> off = {{"#u8\"abc\"", "ERROR read-error: #<unknown port>:1:9: unexpected end of input while reading array"}};
    EXPECT_READS(off);
}

TEST(ReaderSyntax, CurlyInfixAndNeotericExpressions) {
    std::vector<Case> cases = {
        {"#!curly-infix {a b c d} {- x} {x}", "($nfx$ a b c d) | (- x) | x"},
        {"#!curly-infix {f(x) + 1} {v[i] * 2}", "(+ (f x) 1) | (* ($bracket-apply$ v i) 2)"},
        {"#!curly-infix {g{a + b} - 1} {h{} - 1}", "(- (g (+ a b)) 1) | (- (h) 1)"},
        {"#!curly-infix {f (x)} {f(x)(y)}", "(f (x)) | ((f x) y)"},
        {"#!curly-infix {a . b} {. x} {a + . b}", "($nfx$ a . b) | x | ($nfx$ a + . b)"},
        {"#!curly-infix f(x)", "f | (x)"},
        {"#!curly-infix-and-bracket-lists [1 2]", "($bracket-list$ 1 2)"},
        {"#!curly-infix (a }", "ERROR read-error: #<unknown port>:1:19: mismatched close paren: }"},
        {"#!curly-infix {a b", "ERROR read-error: #<unknown port>:1:19: unexpected end of input while searching for: }"},
        {"#!curly-infix }", "ERROR read-error: #<unknown port>:1:16: unexpected \"}\""},
        {"#!curly-infix (a ]", "ERROR read-error: #<unknown port>:1:19: mismatched close paren: ]"},
    };
    EXPECT_READS(cases);
    expect_reads_with(
        [](reader::ReadOptions& o) {
            o.curly_infix = value::kTrue;
            o.square_brackets = value::kFalse;
        },
        {{"[1 2] {a * b * c}", "($bracket-list$ 1 2) | (* a b c)"}});
}

TEST(ReaderSyntax, CheckedPairAccess) {
    auto r = run([] {
        std::vector<std::string> out;
        value::Value v = reader::car_checked(value::kNil);
        out.push_back(v.failed() ? printer::write_string(error::pending().second) : "value");
        v = reader::cdr_checked(value::kNil);
        out.push_back(v.failed() ? printer::write_string(error::pending().second) : "value");
        out.push_back(printer::write_string(reader::cdr_checked(value::cons(value::intern("a"), value::intern("b")))));
        return out;
    });
    EXPECT_EQ(r, (std::vector<std::string>{"(\"car\" \"Wrong type argument in position ~A: ~S\" (1 ()) (()))",
                                           "(\"cdr\" \"Wrong type argument in position ~A: ~S\" (1 ()) (()))", "b"}));
}
