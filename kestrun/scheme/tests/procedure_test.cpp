// Procedure objects and control primitives: names and properties, object
// properties, arity, case-lambda, parameters, escapes, catch and apply.

#include <gtest/gtest.h>

#include "scheme_support.hpp"

namespace kestrun_scheme {
namespace {

using scheme_test::Case;

TEST(Procedures, NamesAndProperties) {
    std::vector<Case> cases = {
        {"(procedure-name car)", "car"},
        {"(define (named x) x) (procedure-name named)", "named"},
        {"(procedure-name (lambda (x) x))", "#f"},
        {"(let ((f (car (list (lambda (x) x))))) (set-procedure-property! f 'name 'given) (procedure-name f))", "given"},
        {"(set-procedure-property! named 'name #f) (procedure-name named)", "named"},
        {"(define (doc) \"the doc\" 1) (procedure-property doc 'documentation)", "\"the doc\""},
        {"(set-procedure-property! doc 'documentation #f) (procedure-property doc 'documentation)", "\"the doc\""},
        {"(set-procedure-property! 5 'k 1)", "ERROR wrong-type-arg: In procedure set-procedure-property!: Wrong type argument in position 1: 5"},
        {"(define pws (make-procedure-with-setter named car)) (set-procedure-property! pws 'color 'red) (procedure-property named 'color)",
         "red"},
        {"(list (procedure-name pws) pws (procedure pws) (setter pws))", "(named #<procedure-with-setter> #<procedure named (x)> #<procedure car (_)>)"},
        {"(define obj (list 1)) (set-object-property! obj 'a 1) (set-object-property! obj 'a 2) (set-object-property! obj 'b 3) (object-properties obj)",
         "((b . 3) (a . 2))"},
        {"(list (object-property obj 'a) (object-property 'nothing 'a))", "(2 #f)"},
        {"(define color (make-object-property)) (set! (color obj) 'blue) (list (color obj) (color 'other))", "(blue #f)"},
        {"(color)", "ERROR misc-error: In procedure object-property: expected one argument"},
        {"(list (thunk? (lambda () 1)) (thunk? car) (procedure-minimum-arity (lambda* (a #:optional b . c) a)) (procedure-minimum-arity 5))",
         "(#t #f (1 1 #t) #f)"},
        {"(procedure-minimum-arity (lambda* (#:key a) a))", "(0 0 #t)"},
    };
    EXPECT_CASES(cases);
}

TEST(Procedures, CaseLambdaAndParameters) {
    std::vector<Case> cases = {
        {"(define cl (case-lambda ((a) 'one) ((a b) 'two))) (list (cl 1) (cl 1 2))", "(one two)"},
        {"(cl 1 2 3)", "ERROR wrong-number-of-args: Wrong number of arguments to #<procedure>"},
        {"(define cr (case-lambda ((a b) 'exact) ((a . r) 'rest))) (list (cr 1 2) (cr 1 2 3))", "(exact rest)"},
        {"(define p (make-parameter 1 (lambda (x) (* x 10)))) (p)", "10"},
        {"(p 3) (p)", "3"},
        {"(p 1 2)", "ERROR misc-error: In procedure parameter: too many arguments"},
        {"(parameterize ((p 2)) (p))", "20"},
        {"p", "#<parameter>"},
    };
    EXPECT_CASES(cases);
}

TEST(Procedures, EscapesCatchAndApply) {
    std::vector<Case> cases = {
        // The first escape of the thread has the id 1; used after its extent, nothing answers it.
        {"(define saved #f) (call/ec (lambda (k) (set! saved k) 1)) (saved 2)", "ERROR %escape: Throw to key `%escape' with args `(1 2)'."},
        {"(call-with-values (lambda () (call/cc (lambda (k) (k 1 2)))) list)", "(1 2)"},
        {"(call-with-values (lambda () (call/cc (lambda (k) (k)))) list)", "()"},
        {"(call/cc (lambda (k) 5))", "5"},
        {"(call/ec (lambda (k) (catch #t (lambda () (k 'escaped)) (lambda args 'caught))))", "escaped"},
        {"(catch #t (lambda () (throw 'x 1)) (lambda args args))", "(x 1)"},
        {"(catch #t (lambda () (error \"bad\" 1)) (lambda (key . rest) key))", "misc-error"},
        {"(catch 'a (lambda () (throw 'b 1)) (lambda args 'no))", "ERROR b: Throw to key `b' with args `(1)'."},
        {"(catch 'b (lambda () (throw 'b 1 2)) (lambda args args))", "(b 1 2)"},
        {"(define order '()) (catch 'k (lambda () (throw 'k)) (lambda args (set! order (cons 'handler order))) (lambda args (set! order (cons 'pre order)))) order",
         "(handler pre)"},
        {"(catch 'k (lambda () (throw 'k)) (lambda args 'handler) (lambda args (throw 'pre-failed)))",
         "ERROR pre-failed: Throw to key `pre-failed' with args `()'."},
        {"(apply + 1 2 '(3 4))", "10"},
        {"(apply + 1 2)", "ERROR wrong-type-arg: In procedure apply: Wrong type argument in position 3: 2"},
        {"(apply list)", "()"},
    };
    EXPECT_CASES_USING("(kscheme control)", cases);
}

} // namespace
} // namespace kestrun_scheme
