// syntax-rules, syntax-case and the defmacro family: matching, templates,
// hygiene and the syntax errors of each.

#include <gtest/gtest.h>

#include "scheme_support.hpp"

namespace kestrun_scheme {
namespace {

using scheme_test::Case;

TEST(Macros, SyntaxRulesMatchingAndTemplates) {
    std::vector<Case> cases = {
        // The template's tmp is a fresh identifier, so the user's tmp is swapped.
        {"(define-syntax swap! (syntax-rules () ((_ a b) (let ((tmp a)) (set! a b) (set! b tmp)))))"
         "(define tmp 1) (define x 2) (swap! tmp x) (list tmp x)",
         "(2 1)"},
        {"(define-syntax m (syntax-rules () ((_ (a b ...) ...) '((a b ...) ...)))) (m (1 2 3) (4))",
         "((1 2 3) (4))"},
        {"(define-syntax flat (syntax-rules () ((_ (a b ...) ...) '(b ... ...)))) (flat (1 2 3) (4))", "(2 3)"},
        {"(define-syntax last (syntax-rules () ((_ x ... y) 'y))) (last 1 2 3)", "3"},
        {"(define-syntax firsts (syntax-rules () ((_ x ... y) '(x ...)))) (firsts 1 2 3)", "(1 2)"},
        {"(define-syntax tail (syntax-rules () ((_ a . rest) 'rest))) (tail 1 2 3)", "(2 3)"},
        {"(define-syntax vec (syntax-rules () ((_ #(a ...)) (list a ...)))) (vec #(1 2 3))", "(1 2 3)"},
        {"(define-syntax lit (syntax-rules (else) ((_ else) 'else-branch) ((_ x) 'other))) (list (lit else) (lit 5))",
         "(else-branch other)"},
        {"(define-syntax num (syntax-rules () ((_ 1) 'one) ((_ n) 'many))) (list (num 1) (num 2))", "(one many)"},
        {"(define-syntax my-or (syntax-rules () ((_) #f) ((_ e) e) ((_ e r ...) (let ((t e)) (if t t (my-or r ...))))))"
         "(define t 5) (my-or #f t)",
         "5"},
        // A custom ellipsis and the escaped ellipsis.
        {"(define-syntax ce (syntax-rules ::: () ((_ x :::) '(x ::: ...)))) (ce 1 2)", "(1 2 ...)"},
        {"(define-syntax esc (syntax-rules () ((_ a) '(... (a ...))))) (esc 9)", "(9 ...)"},
        {"(define-syntax-rule (twice e) (begin e e)) (define n 0) (twice (set! n (+ n 1))) n", "2"},
        {"(let-syntax ((m (syntax-rules () ((_) 1)))) (m))", "1"},
        {"(letrec-syntax ((ev? (syntax-rules () ((_) #t) ((_ x . r) (od? . r))))"
         "               (od? (syntax-rules () ((_) #f) ((_ x . r) (ev? . r)))))"
         "  (ev? 1 2 3 4))",
         "#t"},
    };
    EXPECT_CASES(cases);
}

TEST(Macros, SyntaxRulesErrors) {
    std::vector<Case> cases = {
        {"(define-syntax two (syntax-rules () ((_ a b) 'ok)))", "#<unspecified>"},
        {"(two 1)", "ERROR syntax-error: Syntax error:\nunknown file:1:0: source expression failed to match any pattern in form (two 1)"},
        {"(define-syntax few (syntax-rules () ((_ x ...) 'x))) (few 1 2)",
         "ERROR syntax-error: Syntax error:\nunknown location: pattern variable used with too few ellipses in form x"},
        {"(define-syntax diff (syntax-rules () ((_ (x ...) (y ...)) '((x y) ...)))) (diff (1 2) (3))",
         "ERROR syntax-error: Syntax error:\nunknown file:1:60: pattern variables under one ellipsis have different lengths in form (x y)"},
        {"(define-syntax none (syntax-rules () ((_ x) '(1 ...)))) (none 1)",
         "ERROR syntax-error: Syntax error:\nunknown location: no pattern variable under ellipsis in template in form 1"},
        {"(define-syntax mis (syntax-rules () ((_) '(...)))) (mis)",
         "ERROR syntax-error: Syntax error:\nunknown file:1:42: misplaced ellipsis in template in form (...)"},
        {"(syntax-rules)", "ERROR syntax-error: Syntax error:\nunknown file:1:0: bad syntax-rules in form (syntax-rules)"},
        {"(syntax-rules () (x))", "ERROR syntax-error: Syntax error:\nunknown file:1:17: bad syntax-rules clause in form (x)"},
        {"(define-syntax bad 5)", "ERROR syntax-error: Syntax error:\nunknown file:1:0: invalid syntax transformer in form (define-syntax bad 5)"},
        {"(define-syntax-rule x 1)", "ERROR syntax-error: Syntax error:\nunknown file:1:0: bad define-syntax-rule in form (define-syntax-rule x 1)"},
        {"(define-syntax short)", "ERROR syntax-error: Syntax error:\nunknown file:1:0: bad macro definition in form (define-syntax short)"},
        {"(let-syntax (m) 1)", "ERROR syntax-error: Syntax error:\nunknown location: bad let-syntax binding in form m"},
        {"(let-syntax ())", "ERROR syntax-error: Syntax error:\nunknown file:1:0: bad let-syntax in form (let-syntax ())"},
        // A transformer expression is evaluated at top level: it cannot see locals.
        {"(let ((y 1)) (let-syntax ((m y)) 2))", "ERROR unbound-variable: Unbound variable: y"},
    };
    EXPECT_CASES(cases);
}

TEST(Macros, SyntaxCase) {
    std::vector<Case> cases = {
        {"(define-syntax sc (lambda (f) (syntax-case f () ((_ a b) #'(list b a)))))  (sc 1 2)", "(2 1)"},
        {"(define-syntax pick (lambda (f) (syntax-case f (left) ((_ left a b) #'a) ((_ x a b) #'b)))) "
         "(list (pick left 1 2) (pick right 1 2))",
         "(1 2)"},
        // A fender that fails passes to the next clause.
        {"(define-syntax kind (lambda (f) (syntax-case f () ((_ x) (number? (cadr f)) #''number)"
         "                                             ((_ x) #''other))))"
         "(list (kind 3) (kind a))",
         "(number other)"},
        {"(define-syntax onlynum (lambda (f) (syntax-case f () ((_ x) (number? (cadr f)) #'x)))) (onlynum a)",
         "ERROR syntax-error: Syntax error:\nunknown file:1:87: source expression failed to match any pattern in form (onlynum a)"},
        {"(define-syntax qs (lambda (f) (syntax-case f () ((_ x ...) #`(list #,(length #'(x ...)) #,@#'(x ...))))))"
         "(qs 7 8 9)",
         "(3 7 8 9)"},
        {"(define-syntax nest (lambda (f) (syntax-case f () ((_ (a b ...) ...) #'(quote ((b ... a) ...)))))) (nest (1 2 3) (4 5))",
         "((2 3 1) (5 4))"},
        {"(syntax-case '(1 2) () ((a b) (list #'b #'a)))", "(2 1)"},
        {"(%syntax-match 5 'x '() '(x y))", "#(5 ())"},
        {"(%syntax-match 5 '(x) '() '(x))", "#f"},
        {"(syntax-case 1)", "ERROR syntax-error: Syntax error:\nunknown file:1:0: bad syntax-case in form (syntax-case 1)"},
        {"(syntax-case 1 () (a b c d))", "ERROR syntax-error: Syntax error:\nunknown file:1:18: bad syntax-case clause in form (a b c d)"},
        {"(syntax)", "ERROR syntax-error: Syntax error:\nunknown file:1:0: bad syntax form in form (syntax)"},
        {"(quasisyntax)", "ERROR syntax-error: Syntax error:\nunknown file:1:0: bad quasisyntax form in form (quasisyntax)"},
    };
    EXPECT_CASES(cases);
}

TEST(Macros, DefmacroFamily) {
    std::vector<Case> cases = {
        {"(defmacro inc! (v) `(set! ,v (+ ,v 1))) (define k 1) (inc! k) k", "2"},
        {"(defmacro* opt (a #:optional (b 10)) `(+ ,a ,b)) (list (opt 1) (opt 1 2))", "(11 3)"},
        {"(define-module (macro exporter)) (defmacro-public pub (x) `(list ,x ,x))"
         "(set-current-module (resolve-module '(kscheme-user)))"
         "(use-modules (macro exporter)) (pub 4)",
         "(4 4)"},
        {"(define-macro notpair 1)", "ERROR syntax-error: Syntax error:\nunknown file:1:0: bad macro definition in form (define-macro notpair 1)"},
    };
    EXPECT_CASES_USING("(kscheme optargs)", cases);
}

} // namespace
} // namespace kestrun_scheme
