// The object system: classes, precedence lists, instances and slots, generic
// dispatch and methods that extend native operations.

#include <gtest/gtest.h>

#include "scheme_support.hpp"

namespace kestrun_scheme {
namespace {

using scheme_test::Case;

TEST(Kos, ClassesAndPrecedenceLists) {
    std::vector<Case> cases = {
        {"(map (lambda (s) (module-defined? (the-root-module) s)) '(class-of <top> define-class %make-class))",
         "(#f #f #f #t)"},
        {"(map (lambda (v) (class-name (class-of v))) (list 1 (expt 10 30) 1/2 1.5 '() (if #f #f) car <top> \"s\" #\\a))",
         "(<integer> <integer> <fraction> <real> <null> <top> <procedure> <class> <string> <char>)"},
        {"(let ((t (make-hash-table))) (list (class-name (class-of t)) (eq? (class-of t) (class-of (make-hash-table)))"
         " (eq? (class-of t) <hashtable>)))",
         "(<hash-table> #t #f)"},
        {"(list (map class-name (class-precedence-list <integer>)) (class-direct-supers <top>)"
         " (map class-name (class-direct-supers <integer>)))",
         "((<integer> <real> <complex> <number> <top>) () (<real>))"},
        {"(define-class <a> ()) (define-class <b> ()) (define-class <c> (<a> <b>))"
         "(list (map class-name (class-precedence-list <c>)) (map class-name (class-direct-supers <c>)) <c>)",
         "((<c> <a> <object> <b> <top>) (<a>) #<<class> <c>>)"},
        {"(define-class <base> () a b) (define-class <derived> (<base>) a c #:metaclass <class>) (class-slots <derived>)",
         "((b) (a) (c))"},
        {"(list (is-a? (make <c>) <b>) (is-a? 1 <number>) (is-a? 1 <string>) (instance? (make <c>)) (instance? <c>))",
         "(#t #t #f #t #f)"},
        {"(list (class-name (class-of (make-record-type 'r '(x)))) (class-name (class-of ((record-constructor (make-record-type 'r '(x))) 1))))",
         "(<record-type> <record>)"},
        {"(is-a? 1 2)", "ERROR wrong-type-arg: In procedure is-a?: Wrong type argument in position 2 (expecting class): 2"},
        {"(define-class <bad> () 5)", "ERROR syntax-error: Syntax error:\nunknown location: bad slot definition in form 5"},
        {"(define-class <only>)", "ERROR syntax-error: Syntax error:\nunknown file:1:0: bad define-class in form (define-class <only>)"},
    };
    EXPECT_CASES_USING("(oop kos)", cases);
}

TEST(Kos, SlotsInitKeywordsAndAccessors) {
    std::vector<Case> cases = {
        {"(define n 0)"
         "(define-class <p> () (x #:init-value 1) (y #:init-keyword #:y) (z #:init-form (begin (set! n (+ n 1)) n))"
         "  (v #:accessor val #:init-keyword #:v))"
         "(define p (make <p> #:y 2 #:v 7)) (list (slot-ref p 'x) (slot-ref p 'y) (slot-ref p 'z) (val p))",
         "(1 2 1 7)"},
        {"(define q (make <p>)) (list (slot-bound? q 'y) (slot-ref q 'z) (slot-exists? q 'x) (slot-exists? q 'w))",
         "(#f 2 #t #f)"},
        {"(slot-ref q 'y)", "ERROR kos-error: In procedure slot-ref: Slot `y' is unbound in object #<<p> "},
        {"(slot-bound? (make <p> #:y) 'y)", "#f"},
        {"(slot-ref q 'w)", "ERROR kos-error: In procedure slot-ref: No slot with name `w' in object #<<class> <p>>"},
        {"((setter val) q 3) (list (val q) (begin (slot-set! q 'x 9) (slot-ref q 'x)))", "(3 9)"},
        {"(slot-ref 5 'x)", "ERROR wrong-type-arg: In procedure slot-ref: Wrong type argument in position 1 (expecting instance): 5"},
        {"(make 5)", "ERROR wrong-type-arg: In procedure make: Wrong type argument in position 1 (expecting class): 5"},
    };
    auto results = scheme_test::outcomes(cases, "(oop kos)");
    for (std::size_t i = 0; i < cases.size(); ++i) {
        std::string expected = cases[i].expected;
        // An instance prints with its address: compare the fixed part.
        if (expected.ends_with("#<<p> ")) EXPECT_EQ(results[i + 1].substr(0, expected.size()), expected);
        else EXPECT_EQ(results[i + 1], expected) << "for: " << cases[i].text;
    }
}

TEST(Kos, GenericDispatchAndPrimitiveMethods) {
    std::vector<Case> cases = {
        {"(define-method (kind (x <number>)) 'number) (define-method (kind (x <real>)) 'real)"
         "(define-method (kind (x <string>) . rest) (cons 'string rest)) (list (kind 1.5) (kind 1+2i) (kind \"s\" 1 2))",
         "(real number (string 1 2))"},
        {"(define-method (kind (x <real>)) 'real-again) (list kind (kind 2))", "(#<<generic> kind (3)> real-again)"},
        {"(define-method (pair (a <number>) b) 'first) (define-method (pair a (b <number>)) 'second) (pair 1 1)", "first"},
        {"(kind 'sym)", "ERROR kos-error: No applicable method for #<<generic> kind (3)> in call (kind sym)"},
        {"(define (f x) x) (define-method (f (s <string>)) 'str) (list (f 5) (f \"a\"))", "(5 str)"},
        {"(define-generic g) (define-generic g) (list g (generic-function-name g))", "(#<<generic> g (0)> g)"},
        {"(define-class <v> () (n #:init-keyword #:n #:getter n-of))"
         "(define-method (+ (a <v>) (b <v>)) (make <v> #:n (+ (n-of a) (n-of b))))"
         "(define-method (+ a b) 'never)"
         "(list (n-of (+ (make <v> #:n 1) (make <v> #:n 2))) (+ 1 2) (is-a? + <generic>))",
         "(3 3 #f)"},
        {"(define-method (equal? (a <v>) (b <v>)) (= (n-of a) (n-of b)))"
         "(list (equal? (make <v> #:n 1) (make <v> #:n 1)) (equal? (make <v> #:n 1) (make <v> #:n 2)))",
         "(#t #f)"},
        {"(define-method (write (x <v>) port) (display \"<v \" port) (display (n-of x) port) (display \">\" port))"
         "(list (object->string (make <v> #:n 4)) (with-output-to-string (lambda () (display (make <v> #:n 5)))))",
         "(\"<v 4>\" \"<v 5>\")"},
        {"(define-method ((x <v>)) 1)",
         "ERROR syntax-error: Syntax error:\nunknown file:1:0: unsupported define-method target in form (define-method ((x <v>)) 1)"},
        {"(define-method (h (x 5)) 1)", "ERROR wrong-type-arg: In procedure define-method: Wrong type argument in position 1 (expecting class): 5"},
    };
    EXPECT_CASES_USING("(oop kos)", cases);
}

} // namespace
} // namespace kestrun_scheme
