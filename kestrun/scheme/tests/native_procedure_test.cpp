// The native procedures that combinators, object properties and aborted
// prompts hand out.

#include <gtest/gtest.h>

#include "scheme_support.hpp"

namespace kestrun_scheme {
namespace {

using scheme_test::Case;

TEST(NativeProcedures, CombinatorsPropertiesAndContinuations) {
    std::vector<Case> cases = {
        {"(list ((const 7)) ((const 7) 1 2) ((negate odd?) 2) ((negate (lambda args #f)) 1 2 3) (const 1) (negate car))",
         "(7 7 #t #t #<procedure const> #<procedure negate>)"},
        {"(list ((compose list (lambda (a b) (values b a)) values) 1 2) ((compose (lambda (x) (* x 10)) car cdr) '(1 2 3)) (eq? (compose car) car))",
         "((2 1) 20 #t)"},
        {"((compose list (lambda (a b) (values b a))) 1 2)", "(2 1)"},
        {"((compose car (lambda () 5)))", "ERROR wrong-type-arg: In procedure car: Wrong type argument in position 1 (expecting pair): 5"},
        {"(define prop (make-object-property)) (define key (list 1)) (list (prop key) ((setter prop) key 'v) (prop key) (prop (list 1)))",
         "(#f v v #f)"},
        {"((setter prop) key)", "ERROR misc-error: In procedure object-property: expected two arguments"},
        {"(define rt (make-record-type 'point '(a b c))) (define mk (record-constructor rt '(b))) (define r (mk 7)) "
         "(list ((record-accessor rt 'a) r) ((record-accessor rt 'b) r) ((record-predicate rt)) ((record-predicate (make-record-type 'point '(a b c))) r) "
         "((record-predicate rt) r) ((record-modifier rt 'c) r 9) ((record-accessor rt 'c) r) mk)",
         "(#f 7 #f #f #t #<unspecified> 9 #<procedure record-constructor>)"},
        {"(mk 1 2)", "ERROR misc-error: In procedure record-constructor: wrong number of arguments to record constructor"},
        {"((record-accessor rt 'a))", "ERROR wrong-type-arg: In procedure record-accessor: Wrong type argument in position 1: #f"},
        {"((record-modifier rt 'a) r)", "ERROR wrong-type-arg: In procedure record-modifier: Wrong type argument in position 1: #<point a: #f b: 7 c: 9>"},
        {"(define k #f) (call-with-prompt 'p (lambda () (abort-to-prompt 'p 1)) (lambda (cont v) (set! k cont) v))", "1"},
        {"(k 5)", "ERROR misc-error: delimited continuations cannot be re-entered"},
    };
    EXPECT_CASES(cases);
}

} // namespace
} // namespace kestrun_scheme
