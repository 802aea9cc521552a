// Modules: definition, use with selections and renames, re-exports, library
// modules, resolution and the module primitives.

#include <gtest/gtest.h>

#include "scheme_support.hpp"

namespace kestrun_scheme {
namespace {

using scheme_test::Case;

TEST(Modules, DefineUseSelectRenameAndReExport) {
    std::vector<Case> cases = {
        {"(define-module (test shapes) #:export (area) #:re-export (car))"
         "(define (area r) (* 3 r r)) (define hidden 1) (current-module)",
         "#<directory (test shapes)>"},
        {"(define-module (test user-a)) (use-modules (test shapes)) (list (area 2) (defined? 'hidden))", "(12 #f)"},
        {"(eq? car ((@ (test shapes) car) '(car)))", "#f"},
        {"(eq? (module-ref (resolve-interface '(test shapes)) 'car) car)", "#t"},
        {"(define-module (test user-b)) (use-modules ((test shapes) #:select ((area . surface))))"
         "(list (surface 1) (defined? 'area))",
         "(3 #f)"},
        {"(define-module (test user-c)) (use-modules ((test shapes) #:prefix s:)) (s:area 1)", "3"},
        {"(use-modules ((test shapes) #:hide (area) #:prefix h:)) (list (defined? 'h:area) (defined? 'h:car))",
         "(#f #t)"},
        {"(use-modules ((test shapes) #:select (nothing)))",
         "ERROR misc-error: In procedure resolve-interface: no binding `nothing' in module (test shapes)"},
        {"(use-modules ((test shapes) #:select (area) #:prefix \"p:\")) (defined? 'area)", "#t"},
        {"(use-modules ((test shapes) #:unknown 1)) (area 1)", "3"},
        {"(use-modules foo)", "ERROR syntax-error: Syntax error:\nunknown location: bad module specification in form foo"},
        {"(module-re-export! (resolve-module '(test shapes)) '(area no-such))",
         "ERROR misc-error: In procedure re-export: Undefined variable: no-such"},
        {"(define-module (kscheme-user)) (current-module)", "#<directory (kscheme-user)>"},
    };
    EXPECT_CASES(cases);
}

TEST(Modules, LibraryModulesAndRelocatedBindings) {
    std::vector<Case> cases = {
        {"(list (defined? 'match) (defined? 'receive) (defined? 'exact) (defined? 'car))", "(#f #f #f #t)"},
        {"(list (module-defined? (the-root-module) 'match) (module-defined? (the-root-module) 'exact))", "(#f #f)"},
        {"(use-modules (kscheme match)) (match '(1 2) ((a b) (+ a b)))", "3"},
        {"(eq? (module-variable (resolve-interface '(kscheme receive)) 'receive)"
         "     (module-variable (resolve-interface '(srfi srfi-8)) 'receive))",
         "#t"},
        {"(map (lambda (n) (eq? (module-variable (resolve-interface n) 'exact)"
         "                      (module-variable (resolve-interface '(scheme base)) 'exact)))"
         "     '((rnrs) (rnrs base) (scheme inexact)))",
         "(#t #t #t)"},
        {"(list (eq? (module-variable (resolve-interface '(srfi srfi-1)) 'car)"
         "           (module-variable (the-root-module) 'car))"
         "      (module-kind (resolve-interface '(oop kos))))",
         "(#t interface)"},
        {"(list (module-name (the-root-module)) (eq? (the-root-module) (the-scm-module)))", "((kscheme) #t)"},
        {"(module-ref (resolve-module '(srfi srfi-1000)) 'x 'none)", "none"},
        {"(list (resolve-module '(no such) #f) (module-name (resolve-module '(no such))))", "(#f (no such))"},
        {"(resolve-interface '(no where))", "ERROR misc-error: In procedure resolve-module: no code for module (no where)"},
        {"(module-name (nested-ref-module #f '(srfi)))", "(srfi)"},
        {"(module-public-interface (nested-ref-module #f '(srfi)))", "#f"},
    };
    EXPECT_CASES(cases);
}

TEST(Modules, LookupOrderAndModulePrimitives) {
    std::vector<Case> cases = {
        {"(define m (make-module)) (define i1 (make-module)) (define i2 (make-module))"
         "(module-define! i1 'x 1) (module-define! i2 'x 2) (module-use! m i1) (module-use! m i2)"
         "(module-ref m 'x)",
         "2"},
        {"(module-use! m i1) (module-ref m 'x)", "1"},
        // A plain module sees the core bindings; an interface only its own.
        {"(module-define! m 'x 0) (list (module-ref m 'x) (procedure? (module-ref m 'car)))", "(0 #t)"},
        {"(module-ref (resolve-interface '(kscheme match)) 'car 'missing)", "missing"},
        {"(module-ref m 'nope)", "ERROR misc-error: No variable named nope in #<directory ()>"},
        {"(module-ref m 'nope 5)", "5"},
        {"(list (module-remove! m 'x) (module-remove! m 'x) (module-ref m 'x))", "(#t #f 1)"},
        {"(module-set! m 'x 10) (module-ref i1 'x)", "10"},
        {"(module-set! m 'zzz 1)", "ERROR unbound-variable: Unbound variable: zzz"},
        {"(module-define! i1 'a 1) (module-define! i1 'b 2) (module-define! i1 'a 3)"
         "(module-map (lambda (s v) (cons s (variable-ref v))) i1)",
         "((x . 10) (a . 3) (b . 2))"},
        {"(set-module-binder! i2 (lambda (mod sym _) (and (eq? sym 'magic) (make-variable 42))))"
         "(list (module-ref m 'magic) (module-locally-bound? i2 'magic))",
         "(42 #t)"},
        {"(define v (make-undefined-variable)) (list (variable-bound? v) (begin (variable-set! v 1) (variable-ref v)))",
         "(#f 1)"},
        {"(variable-unset! v) (variable-ref v)", "ERROR misc-error: In procedure variable-ref: Unbound variable: #<variable "},
        {"(module-name 5)", "ERROR wrong-type-arg: In procedure module-name: Wrong type argument in position 1 (expecting module): 5"},
        {"(variable-ref 5)", "ERROR wrong-type-arg: In procedure variable-ref: Wrong type argument in position 1: 5"},
        {"(list (defined? 'car 5) (defined? 'car (the-root-module)))", "(#f #t)"},
        {"(define-module (a b c)) (list (module-name (nested-ref-module #f '(a b)))"
         " (module-public-interface (nested-ref-module #f '(a b))) (module-name (module-public-interface (current-module))))",
         "((a b) #f (a b c))"},
        {"(module-uses (make-module))", "()"},
    };
    auto results = scheme_test::outcomes(cases);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        std::string expected = cases[i].expected;
        // A variable prints with its address: compare the fixed part.
        if (expected.ends_with("#<variable ")) EXPECT_EQ(results[i].substr(0, expected.size()), expected);
        else EXPECT_EQ(results[i], expected) << "for: " << cases[i].text;
    }
}

} // namespace
} // namespace kestrun_scheme
