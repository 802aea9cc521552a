// The pretty printer's line breaking and the truncated printer.
#include <gtest/gtest.h>

#include "scheme/prims/pretty.hpp"
#include "scheme_support.hpp"

using namespace kestrun_scheme;
using scheme_test::Case;

TEST(PrettyPrint, LineBreakingAtAWidth) {
    std::vector<Case> cases = {
        {"(define (pp . args) (with-output-to-string (lambda () (apply pretty-print args))))", "#<unspecified>"},
        {"(pp '(define (f x) (let ((a 1) (b 2)) (+ a b x))) #:width 20)",
         "\"(define (f x)\\n  (let ((a 1) (b 2))\\n    (+ a b x)))\\n\""},
        {"(pp '(list aaaa bbbb cccc) #:width 12)", "\"(list aaaa\\n      bbbb\\n      cccc)\\n\""},
        {"(pp '(string-append aaaa bbbb) #:width 12)", "\"(string-append\\n aaaa\\n bbbb)\\n\""},
        {"(pp '(if (> a b) (display a) (display b)) #:width 15)",
         "\"(if (> a b)\\n    (display a)\\n    (display b))\\n\""},
        {"(pp '(cond ((a) 1) (else 2)) #:width 10)", "\"(cond\\n  ((a) 1)\\n  (else 2))\\n\""},
        {"(pp '(let loop ((i 0)) (loop (+ i 1))) #:width 16)", "\"(let loop ((i 0))\\n  (loop (+ i 1)))\\n\""},
        {"(pp '(lambda (x) 'x (quote x y)) #:width 13)", "\"(lambda (x)\\n  'x\\n  (quote x y))\\n\""},
        {"(pp '(a . b) #:width 3)", "\"(a .\\n   b)\\n\""},
        {"(pp '(a b c) #:width 0)", "\"(a b\\n   c)\\n\""},
        {"(pp '((1 2) 3) #:width 0)", "\"((1\\n  2)\\n 3)\\n\""},
        {"(pp #(1 2 3))", "\"#(1 2 3)\\n\""},
        {"(pp '(display \"x y\") #:display? #t)", "\"(display x y)\\n\""},
        {"(pp '(define (f x) (g x x)) #:width 20 #:per-line-prefix \";; \")",
         "\";; (define (f x)\\n;;   (g x x))\\n\""},
        {"(pp '(f ab cd) #:width 14)", "\"(f ab cd)\\n\""},
        {"(pp '(f ab cd) #:width 14 #:per-line-prefix \";; \")", "\";; (f ab\\n;;    cd)\\n\""},
        {"(pp 1 #:width 'x)",
         "ERROR wrong-type-arg: In procedure pretty-print: Wrong type argument in position 2 (expecting exact "
         "integer): x"},
        {"(pp 1 #:per-line-prefix 2)",
         "ERROR wrong-type-arg: In procedure pretty-print: Wrong type argument in position 2 (expecting string): 2"},
        {"(pretty-print 1 'x)",
         "ERROR wrong-type-arg: In procedure pretty-print: Wrong type argument in position 2 (expecting output "
         "port): x"},
        {"(pp 1 #:colour 2)", "ERROR keyword-argument-error: Unrecognized keyword: #:colour"},
        {"(let ((p (open-output-string))) (pretty-print '(a) p #:max-expr-width 3) (get-output-string p))",
         "\"(a)\\n\""},
    };
    EXPECT_CASES_USING("(kscheme pretty-print)", cases);
}

TEST(PrettyPrint, TruncatedPrint) {
    std::vector<Case> cases = {
        {"(define (tp . args) (with-output-to-string (lambda () (apply truncated-print args))))", "#<unspecified>"},
        {"(tp '(1 2 3 4 5 6 7 8 9 10) #:width 10)", "\"(1 2 3 …)\""},
        {"(tp \"abcdefghijklmnopqr\" #:width 8)", "\"\\\"abcde…\\\"\""},
        {"(tp 'abcdefghij #:width 5)", "\"#\""},
        {"(tp '(a . b) #:width 7)", "\"(a . b)\""},
        {"(tp '(a b c . d) #:width 9)", "\"(a b . #)\""},
        {"(tp #(1 2 3 4 5 6) #:width 9)", "\"#(1 2 …)\""},
        {"(tp #(1 2) #:width 3)", "\"#\""},
        {"(tp '(aaaa bbbb cccc dddd) #:width 16 #:breadth-first? #t)", "\"(# # cccc dddd)\""},
        {"(tp (list (make-vector 3 0) 'x) #:width 9)", "\"(#(…) x)\""},
        {"(tp \"ab\" #:display? #t)", "\"ab\""},
        {"(tp 'x #:width 0)", "ERROR misc-error: expected a positive width 0"},
        {"(tp (string #\\a #\\newline) #:display? #t)", "ERROR misc-error: precondition failed"},
        {"(tp 'x #:width 1.5)",
         "ERROR wrong-type-arg: In procedure truncated-print: Wrong type argument in position 2 (expecting exact "
         "integer): 1.5"},
    };
    EXPECT_CASES_USING("(kscheme pretty-print)", cases);
}

TEST(PrettyPrint, StringEntryPoints) {
    auto r = run([] {
        value::Value form = eval::eval_str("'(foo bar baz)");
        std::vector<std::string> out;
        out.push_back(prims::pretty::pretty_print_string(form, 0, 79));
        out.push_back(prims::pretty::pretty_print_string(form, 70, 79));
        out.push_back(*prims::pretty::truncated_print_string(form, 8));
        out.push_back(prims::pretty::truncated_print_string(form, -1) ? "text" : "failed");
        return out;
    });
    EXPECT_EQ(r, (std::vector<std::string>{"(foo bar baz)\n", "(foo bar\n" + std::string(75, ' ') + "baz)\n", "(foo …)", "failed"}));
}
