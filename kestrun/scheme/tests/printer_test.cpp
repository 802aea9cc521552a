// The printer's written and displayed forms.
#include <gtest/gtest.h>

#include "scheme/number.hpp"
#include "scheme_support.hpp"

using namespace kestrun_scheme;
using scheme_test::Case;

namespace {

// Evaluates each text and gives "written | displayed".
std::vector<std::string> both_forms(const std::vector<Case>& cases) {
    return run([&] {
        std::vector<std::string> out;
        for (const Case& c : cases) {
            value::Value v = eval::eval_str(c.text);
            if (v.failed()) {
                out.push_back("ERROR " + error::describe(error::pending().first, error::pending().second));
                continue;
            }
            out.push_back(printer::write_string(v) + " | " + printer::display_string(v));
        }
        return out;
    });
}

} // namespace

TEST(Printer, WrittenAndDisplayedForms) {
    std::vector<Case> cases = {
        {"42", "42 | 42"},
        {"-4611686018427387904", "-4611686018427387904 | -4611686018427387904"},
        {"(list #t #f '() (if #f #f) ((@ (rnrs io ports) eof-object)))", "(#t #f () #<unspecified> #<eof>) | (#t #f () #<unspecified> #<eof>)"},
        {"(list 1 \"a\" #\\b)", "(1 \"a\" #\\b) | (1 a b)"},
        {"(list 1.0 -1.5 0.1 (+ 0.1 0.2) 100.0 1e7 12345678.0 123450000.0 0.001 0.0001 1.5e-5)",
         "(1.0 -1.5 0.1 0.30000000000000004 100.0 1.0e7 12345678.0 1.2345e8 0.001 1.0e-4 1.5e-5) | "
         "(1.0 -1.5 0.1 0.30000000000000004 100.0 1.0e7 12345678.0 1.2345e8 0.001 1.0e-4 1.5e-5)"},
        {"(list 5e-324 1.7976931348623157e308 1152921504606846976.0 1e21 -0.0 +inf.0 -inf.0 +nan.0)",
         "(5.0e-324 1.7976931348623157e308 1152921504606847000.0 1.0e21 -0.0 +inf.0 -inf.0 +nan.0) | "
         "(5.0e-324 1.7976931348623157e308 1152921504606847000.0 1.0e21 -0.0 +inf.0 -inf.0 +nan.0)"},
        {"(list 1/3 -6/4 1+2i 1-2i +i)", "(1/3 -3/2 1.0+2.0i 1.0-2.0i 0.0+1.0i) | (1/3 -3/2 1.0+2.0i 1.0-2.0i 0.0+1.0i)"},
        {"(list (number->string 255 16) (number->string -255 2) (number->string 1/3 3) (number->string 0.5 2) (number->string 255.5 16))",
         "(\"ff\" \"-11111111\" \"1/10\" \"0.1\" \"ff.8\") | (ff -11111111 1/10 0.1 ff.8)"},
        {"(list #\\a #\\x7f #\\x80 #\\space #\\newline #\\x1b #\\( #\\xe9)",
         "(#\\a #\\delete #\\200 #\\space #\\newline #\\esc #\\( #\\\xC3\xA9) | (a \x7f \xC2\x80   \n \x1b ( \xC3\xA9)"},
        {"(list #\\x1 #\\x20)", "(#\\soh #\\space) | (\x01  )"},
        {"(object->string #\\x0)", "\"#\\\\nul\" | #\\nul"},
        {"#\\x301", "#\\\xE2\x97\x8C\xCC\x81 | \xCC\x81"},
        {"\"tab\\there \\\"q\\\" back\\\\slash\\x01\\x7f\\u0080\\n\"",
         "\"tab\\there \\\"q\\\" back\\\\slash\\x01\\x7f\\x80\\n\" | tab\there \"q\" back\\slash\x01\x7f\xC2\x80\n"},
        {"(list 'hello 'a-b '+ '- '... 'a'b)", "(hello a-b + - ... a'b) | (hello a-b + - ... a'b)"},
        {"(list (string->symbol \"\") (string->symbol \"1+\") (string->symbol \"+1\") (string->symbol \"+inf.0\") (string->symbol \".\"))",
         "(#{}# #{1+}# #{+1}# #{+inf.0}# #{.}#) | (#{}# #{1+}# #{+1}# #{+inf.0}# #{.}#)"},
        {"(list (string->symbol \"a b\") (string->symbol \"a(b\") (string->symbol \"#a\") (string->symbol \":a\") (string->symbol \"a:\"))",
         "(#{a b}# #{a\\x28;b}# #{#a}# :a a:) | (#{a b}# #{a\\x28;b}# #{#a}# :a a:)"},
        {"(list #:key (symbol->keyword (string->symbol \"a b\")))", "(#:key #:#{a b}#) | (#:key #:#{a b}#)"},
        {"(vector 1 \"s\" #\\c)", "#(1 \"s\" #\\c) | #(1 s c)"},
        {"(list car read-char apply)",
         "(#<procedure car (_)> #<procedure read-char (#:optional _)> #<procedure apply (_ . _)>) | "
         "(#<procedure car (_)> #<procedure read-char (#:optional _)> #<procedure apply (_ . _)>)"},
        {"list", "#<procedure list (. _)> | #<procedure list (. _)>"},
        {"(define* (named a #:optional b) a) named", "#<procedure named (a #:optional b)> | #<procedure named (a #:optional b)>"},
        {"(values 1 \"a\")", "#<values (1 \"a\")> | #<values (1 \"a\")>"},
        {"(list (make-hash-table) (make-fluid) (make-hook) (make-parameter 1) (make-promise car))",
         "(#<hash-table 0/31> #<fluid> #<hook> #<parameter> #<promise>) | (#<hash-table 0/31> #<fluid> #<hook> #<parameter> #<promise>)"},
        {"(list (make-procedure-with-setter car cdr) (case-lambda ((x) x)) (call/cc (lambda (k) k)))",
         "(#<procedure-with-setter> #<procedure> #<continuation>) | (#<procedure-with-setter> #<procedure> #<continuation>)"},
        {"'(quote x)", "(quote x) | (quote x)"},
        {"#vu8(1 2)", "#vu8(1 2) | #vu8(1 2)"},
    };
    auto results = both_forms(cases);
    for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(results[i], cases[i].expected) << "for: " << cases[i].text;
}

TEST(Printer, OptionsChangeTheForms) {
    std::vector<Case> cases = {
        {"(read-options-interface '(positions square-brackets keywords prefix)) (list (string->symbol \":a\") (string->symbol \"a:\"))",
         "(#{:a}# #{a:}#)"},
        {"(read-options-interface '(positions square-brackets r6rs-hex-escapes)) (string #\\x1 #\\x80)", "\"\\x1;\\x80;\""},
        {"(read-options-interface '(positions square-brackets)) (string #\\x1 #\\xe0001)", "\"\\x01\\U0e0001\""},
    };
    EXPECT_CASES(cases);
}

TEST(Printer, CircularListIsCutOff) {
    auto text = run([] {
        value::Value v = eval::eval_str("(define l (list 1 2)) (set-cdr! (cdr l) l) l");
        return printer::write_string(v);
    });
    // 10,000,001 elements in all, then " ..." and ")".
    EXPECT_EQ(text.size(), 1 + 2 * 10000001 + 4);
    EXPECT_EQ(text.substr(0, 6), "(1 2 1");
    EXPECT_EQ(text.substr(text.size() - 8), "2 1 ...)");
}

TEST(Printer, CharacterRanges) {
    using printer::Ranges;
    EXPECT_EQ(printer::range_difference({{0, 10}}, {{3, 4}, {8, 20}}), (Ranges{{0, 2}, {5, 7}}));
    EXPECT_EQ(printer::range_difference({{0, 10}, {20, 30}}, {{0, 0}, {25, 25}}), (Ranges{{1, 10}, {20, 24}, {26, 30}}));
    EXPECT_EQ(printer::range_difference({{5, 6}}, {}), (Ranges{{5, 6}}));
    EXPECT_EQ(printer::range_difference({{5, 6}}, {{0, 100}}), Ranges{});
    auto r = run([] {
        std::vector<std::string> out;
        auto ok = printer::char_list_ranges("char-set", eval::eval_str("(list #\\b #\\a)"));
        out.push_back(std::to_string(ok->size()) + ":" + std::to_string(static_cast<int>((*ok)[0].first)));
        auto bad = printer::char_list_ranges("char-set", eval::eval_str("(list #\\b 5)"));
        out.push_back(bad ? "ok" : error::describe(error::pending().first, error::pending().second));
        auto improper = printer::char_list_ranges("char-set", eval::eval_str("(cons #\\b #\\c)"));
        out.push_back(improper ? "ok" : error::describe(error::pending().first, error::pending().second));
        return out;
    });
    EXPECT_EQ(r, (std::vector<std::string>{"2:98", "In procedure char-set: Wrong type: 5",
                                           "In procedure char-set: Wrong type argument in position 1: (#\\b . #\\c)"}));
}
