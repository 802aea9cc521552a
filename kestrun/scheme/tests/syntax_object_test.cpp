// Syntax objects: identifiers, datum conversion, temporaries, syntax errors,
// macro objects and one-form expansion.

#include <gtest/gtest.h>

#include "scheme_support.hpp"

namespace kestrun_scheme {
namespace {

using scheme_test::Case;

TEST(SyntaxObjects, Primitives) {
    std::vector<Case> cases = {
        {"(define l '(a b)) (list (syntax->datum 5) (eq? (syntax->datum l) l) (identifier? 'a) (syntax? 'a) (syntax-source 'a))",
         "(5 #t #t #f #f)"},
        {"(list (free-identifier=? 'a 'a) (free-identifier=? 'a 1) (free-identifier=? 1 2) (bound-identifier=? 'a 'a) (bound-identifier=? 'a 'b))",
         "(#t #f #t #t #f)"},
        {"(define ts (generate-temporaries '(1 2 3))) (list (length ts) (symbol-interned? (car ts)) (substring (symbol->string (car ts)) 0 2) "
         "(eq? (car ts) (cadr ts)) (generate-temporaries '(1 . 2)))",
         "(3 #f \"t-\" #f ())"},
        {"(catch 'syntax-error (lambda () (syntax-violation 'who 42 'form)) (lambda (k who msg . rest) (list who msg)))", "(who \"\")"},
        {"(syntax-violation 'who \"bad thing\" '(f x) 'x)", "ERROR syntax-error: Syntax error:\nunknown file:1:36: who: bad thing in subform x of (f x)"},
        {"(%syntax-no-match '(f 1))", "ERROR syntax-error: Syntax error:\nunknown file:1:19: source expression failed to match any pattern in form (f 1)"},
        {"(define ms (list (make-syntax-transformer 'm 'macro car))) (list (eq? (macro-transformer (car ms)) car) (car ms) "
         "(make-syntax-transformer 1 'macro car) (macro? (car ms)) (macro-transformer 5))",
         "(#t #<macro m> #<macro ?> #t #f)"},
        {"(define-syntax probe (lambda (x) (syntax-case x () ((_ k) (let ((r (datum->syntax #'here '(a b #(c))))) "
         "(list 'quote (list (syntax? #'here) (identifier? #'here) (syntax? #'k) (syntax? (car r)) (syntax->datum r) (equal? (syntax->datum r) '(a b #(c))) "
         "(vector? (caddr r)) (free-identifier=? #'here 'here) (bound-identifier=? #'here #'here) (let ((d '(a))) (eq? (datum->syntax 'k d) d))))))))) (probe z)",
         "(#t #t #f #t (a b #(c)) #t #t #t #t #t)"},
        {"(define-macro (twice x) (list 'begin x x)) (define-macro (again x) (list 'twice x)) "
         "(list (macroexpand '(again (f))) (macroexpand '(car y)) (macroexpand 7))",
         "((begin (f) (f)) (car y) 7)"},
        {"(define-syntax m1 (syntax-rules () ((_ x) (m2 x x)))) (define-syntax m2 (syntax-rules () ((_ a b) (list a b)))) (macroexpand '(m1 5))",
         "(list 5 5)"},
    };
    EXPECT_CASES_USING("(system syntax)", cases);
}

} // namespace
} // namespace kestrun_scheme
