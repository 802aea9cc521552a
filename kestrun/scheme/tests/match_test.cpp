// The pattern matcher: every pattern kind, ellipses, the match forms, the
// run-time no-match error and the compile-time errors.

#include <gtest/gtest.h>

#include "scheme_support.hpp"

namespace kestrun_scheme {
namespace {

using scheme_test::Case;

TEST(Match, Patterns) {
    std::vector<Case> cases = {
        {"(match '(1 2 3) ((a b ...) (list a b)))", "(1 (2 3))"},
        {"(match '(1 2 3 4) ((a ... b c) (list a b c)))", "((1 2) 3 4)"},
        {"(match '(1 2 . 3) ((x ...) x) (_ 'improper))", "improper"},
        {"(match '(1 2 . 3) ((x ... . r) (list x r)))", "((1 2) 3)"},
        {"(match '() ((x ..1) x) (_ 'none))", "none"},
        {"(match '(7) ((x ..1) x))", "(7)"},
        {"(match '((1 a) (2 b)) (((n s) ___) (list n s)))", "((1 2) (a b))"},
        {"(match 'a ('b 1) ('a 2))", "2"},
        {"(match #(1 2) (#(a b) (+ a b)))", "3"},
        {"(match '(1 2) (#(a b) 0) (_ 'not-a-vector))", "not-a-vector"},
        {"(match 3 ((or 1 2) 'small) (_ 'other))", "other"},
        {"(match '(2 x) ((or (1 v) (2 v)) v))", "x"},
        {"(match 4 ((and x (? even?)) x))", "4"},
        {"(match 5 ((not 5) 'no) (_ 'yes))", "yes"},
        {"(match '(1 . 2) ((= car 1) 'one))", "one"},
        {"(match '(1 2) ((x x) x))", "2"},
        {"(match #:k (#:j 1) (#:k 2))", "2"},
        {"(match \"s\" (\"t\" 1) (\"s\" 2))", "2"},
        {"(match 1 (1))", "#<unspecified>"},
        {"(define-record-type <pt> (pt x y) pt? (x pt-x) (y pt-y)) (match (pt 1 2) (($ <pt> a b) (list a b)))", "(1 2)"},
        {"(match 'sym (($ <pt> a) a) (_ 'not-a-record))", "not-a-record"},
        {"(define c (list 1 2)) (set-cdr! (cdr c) c) (match c ((x ...) 'list) (_ 'circular))", "circular"},
        {"(list (%improper-length '(1 2 3)) (%improper-length '(1 2 3 . 4)) (%improper-length 5))", "(3 3 0)"},
    };
    EXPECT_CASES_USING("(kscheme match) (srfi srfi-9)", cases);
}

TEST(Match, Forms) {
    std::vector<Case> cases = {
        {"((match-lambda ((a . b) b) (_ 'atom)) '(1 2))", "(2)"},
        {"((match-lambda* ((a b) (+ a b))) 3 4)", "7"},
        {"(match-let (((a b) '(1 2)) (c a)) (list a b c))", "(1 2 1)"},
        {"(match-let* (((a . b) '(1 2))) b)", "(2)"},
        {"(match-let () 'empty)", "empty"},
        {"(define k 0) (match (begin (set! k (+ k 1)) 'v) (1 1) (2 2) (_ k))", "1"},
    };
    EXPECT_CASES_USING("(kscheme match)", cases);
}

TEST(Match, Errors) {
    std::vector<Case> cases = {
        {"(match 5)", "ERROR match-error: Throw to key `match-error' with args `(\"match\" \"no matching pattern\" 5)'."},
        {"(catch 'match-error (lambda () (match '(1) ((a b) a))) (lambda args args))",
         "(match-error \"match\" \"no matching pattern\" (1))"},
        {"(match)", "ERROR syntax-error: Syntax error:\nunknown file:1:0: bad match in form (match)"},
        {"(match 1 2)", "ERROR syntax-error: Syntax error:\nunknown location: bad match clause in form 2"},
        {"(match-let ((a)) a)", "ERROR syntax-error: Syntax error:\nunknown file:1:12: bad match-let binding in form (a)"},
        {"(match-let ())", "ERROR syntax-error: Syntax error:\nunknown file:1:0: bad match-let in form (match-let ())"},
        {"(match 1 (($) 1))", "ERROR syntax-error: Syntax error:\nunknown file:1:10: bad $ pattern in form ($)"},
        {"(match 1 ((=) 1))", "ERROR syntax-error: Syntax error:\nunknown file:1:10: bad = pattern in form (=)"},
        {"(match 1 ((?) 1))", "ERROR syntax-error: Syntax error:\nunknown file:1:10: bad ? pattern in form (?)"},
        {"(match 1 ((quote) 1))", "ERROR wrong-type-arg: In procedure car: Wrong type argument in position 1: ()"},
    };
    EXPECT_CASES_USING("(kscheme match)", cases);
}

} // namespace
} // namespace kestrun_scheme
