// Record types and records: constructors, predicates, accessors, modifiers,
// printing, equality and their errors, directly and through define-record-type.

#include <gtest/gtest.h>

#include "scheme_support.hpp"

namespace kestrun_scheme {
namespace {

using scheme_test::Case;

TEST(Records, Procedures) {
    std::vector<Case> cases = {
        {"(define pt (make-record-type 'point '(x y))) (list (record-type-fields pt) (record-type-name pt))",
         "((x y) point)"},
        {"pt", "#<record-type point>"},
        {"((record-constructor pt) 1 \"a\")", "#<point x: 1 y: \"a\">"},
        {"((record-constructor pt '(y)) 5)", "#<point x: #f y: 5>"},
        {"((record-constructor pt '()))", "#<point x: #f y: #f>"},
        {"((record-constructor pt '(y)) 1 2)",
         "ERROR misc-error: In procedure record-constructor: wrong number of arguments to record constructor"},
        {"((record-constructor pt))", "ERROR misc-error: In procedure record-constructor: wrong number of arguments to record constructor"},
        {"(record-accessor pt 'z)", "ERROR misc-error: In procedure record-accessor: no such field: z"},
        {"(record-constructor pt '(x w))", "ERROR misc-error: In procedure record-constructor: no such field: w"},
        {"(record-constructor 5)", "ERROR wrong-type-arg: In procedure record-constructor: Wrong type argument in position 1 (expecting record type): 5"},
        {"(define other (make-record-type 'point '(x y))) (define a ((record-constructor pt) 1 2)) (define b ((record-constructor other) 1 2))"
         "(list (record? a) (record? b) ((record-predicate pt) a) ((record-predicate pt) b) ((record-predicate pt)))",
         "(#t #t #t #f #f)"},
        {"((record-accessor pt 'x) b)", "ERROR wrong-type-arg: In procedure record-accessor: Wrong type argument in position 1: #<point x: 1 y: 2>"},
        {"((record-accessor pt 'x))", "ERROR wrong-type-arg: In procedure record-accessor: Wrong type argument in position 1: #f"},
        {"((record-modifier pt 'x) a)", "ERROR wrong-type-arg: In procedure record-modifier: Wrong type argument in position 1: #<point x: 1 y: 2>"},
        {"((record-modifier pt 'x))", "ERROR wrong-type-arg: In procedure record-modifier: Wrong type argument in position 1: #f"},
        {"((record-modifier pt 'y) a 9) (list ((record-accessor pt 'y) a) (%record-ref a 0))", "(9 1)"},
        {"(%record-ref a 2)", "ERROR wrong-type-arg: In procedure %record-ref: Wrong type argument in position 1: #<point x: 1 y: 9>"},
        {"(%record-ref a -1)", "ERROR wrong-type-arg: In procedure %record-ref: Wrong type argument in position 1: #<point x: 1 y: 9>"},
        {"(list (equal? ((record-constructor pt) 1 2) ((record-constructor pt) 1 2)) (equal? ((record-constructor pt) 1 2) b))",
         "(#t #f)"},
        {"(list (eq? (record-type-descriptor a) pt) (%record-is-a? a pt) (%record-is-a? a other))", "(#t #t #f)"},
        {"(record-type-descriptor 1)", "ERROR wrong-type-arg: In procedure record-type-descriptor: Wrong type argument in position 1: 1"},
        {"(record-constructor pt)", "#<procedure record-constructor>"},
    };
    EXPECT_CASES(cases);
}

TEST(Records, DefineRecordType) {
    std::vector<Case> cases = {
        {"(define-record-type <point> (make-point x y) point? (x point-x set-point-x!) (y point-y))"
         "(define p (make-point 1 2)) (set-point-x! p 10) (list (point? p) (point-x p) (point-y p) p)",
         "(#t 10 2 #<point x: 10 y: 2>)"},
        {"<point>", "#<record-type <point>>"},
        {"(define-record-type (<node> ignored) make-node node? (v node-v)) (node-v (make-node 3))", "3"},
        {"(define-record-type thing #f #f x) (list thing (record-type-fields thing))", "(#<record-type thing> (x))"},
        {"(define-record-type <bad> #f #f ())",
         "ERROR syntax-error: Syntax error:\nunknown location: bad define-record-type field in form ()"},
        {"(define-record-type <short> #f)",
         "ERROR syntax-error: Syntax error:\nunknown file:1:0: bad define-record-type in form (define-record-type <short> #f)"},
    };
    EXPECT_CASES_USING("(srfi srfi-9)", cases);
}

} // namespace
} // namespace kestrun_scheme
