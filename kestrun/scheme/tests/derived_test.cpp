// Derived forms: what each rewriter's replacement does, the marker words, the
// immunity to user rebindings and the syntax errors.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "scheme_support.hpp"

namespace kestrun_scheme {
namespace {

using scheme_test::Case;

TEST(Derived, ConditionalsAndLoops) {
    std::vector<Case> cases = {
        {"(cond)", "#<unspecified>"},
        {"(define seen #f) (case (begin (set! seen #t) 1)) seen", "#t"},
        {"(cond (#f 1) ((+ 1 1)) (else 3))", "2"},
        {"(cond ((assv 2 '((1 . a) (2 . b))) => cdr) (else 'no))", "b"},
        // "=>" outside a three-element clause is an ordinary body expression.
        {"(cond (#t => 1 2))", "ERROR unbound-variable: Unbound variable: =>"},
        {"(cond (else => 5))", "ERROR unbound-variable: Unbound variable: =>"},
        {"(case 3 ((1 2) 'low) ((3 4) 'mid) (else 'high))", "mid"},
        {"(case 9 ((1) 'one) (else => (lambda (k) (* k 2))))", "18"},
        {"(case 2 ((2) => -))", "-2"},
        {"(do ((i 0 (+ i 1) ignored) (acc '() (cons i acc))) ((= i 3) acc))", "(2 1 0)"},
        {"(do ((i 0 (+ i 1))) ((= i 2)))", "#<unspecified>"},
        {"(while #f)", "#f"},
        {"(define i 0) (while #t (set! i (+ i 1)) (if (= i 3) (break)))", "#t"},
        {"(call-with-values (lambda () (while #t (break 1 2))) list)", "(1 2)"},
        {"(define n 0) (define odd '()) (while (< n 5) (set! n (+ n 1)) (if (even? n) (continue)) (set! odd (cons n odd))) odd",
         "(5 3 1)"},
        {"(and-let* ())", "#t"},
        {"(and-let* ((x 5)))", "5"},
        {"(define x 1) (and-let* (x) 'y)", "y"},
        {"(and-let* ((x #f) (y (car x))) y)", "#f"},
        {"(and-let* ((p '(1 2)) ((pair? p)) (h (car p))) (* h 10))", "10"},
    };
    EXPECT_CASES_USING("(srfi srfi-2)", cases);
}

TEST(Derived, BindingForms) {
    std::vector<Case> cases = {
        {"(let-values (((a) 1) ((b) a)) b)", "1"},
        {"(let-values (((a b) (values 1 2)) (c (values 3 4))) (list a b c))", "(1 2 (3 4))"},
        {"(define-values (a b . c) (values 1 2 3 4)) (list a b c)", "(1 2 (3 4))"},
        {"(define-values x (values 1 2)) x", "(1 2)"},
        {"(receive (q . r) (values 1 2 3) (list q r))", "(1 (2 3))"},
        {"((cut list <> 2 <...>) 1 3 4)", "(1 2 3 4)"},
        {"(define k 0) (define f (cute list (begin (set! k (+ k 1)) k) <>)) (f 'a) (f 'b)", "(2 b)"},
        {"(let/ec out (+ 1 (out 42)))", "42"},
        {"(false-if-exception (car '()) (display 1))", "#f"},
        {"(let-optional '(1) (a (b 2)) (list a b))", "(1 2)"},
        {"(let-keywords '(#:b 3) #f ((a 1) (b 2)) (list a b))", "(1 3)"},
        {"(let-keywords '(#:c 3) #f ((a 1)) a)",
         "ERROR keyword-argument-error: Unrecognized keyword: #:c"},
        {"(let-keywords '(#:c 3) (not #t) ((a 1)) a)", "1"},
        {"(define p (make-parameter 1)) (parameterize ((p 2)) (p))", "2"},
        {"(define fl (make-fluid 1)) (with-fluids ((fl 5)) (fluid-ref fl))", "5"},
        {"(begin-deprecated 1 2)", "2"},
        {"(debug-set! stack 0)", "#<unspecified>"},
        {"(define-syntax ws (lambda (f) (with-syntax ((a #'1) ((b ...) #'(2 3))) #'(list a b ...)))) (ws)", "(1 2 3)"},
    };
    EXPECT_CASES_USING("(srfi srfi-26) (srfi srfi-11) (kscheme optargs) (kscheme control) (kscheme receive)", cases);
}

TEST(Derived, UserRebindingsDoNotLeakIn) {
    std::vector<Case> cases = {
        {"(define (list . xs) 'mine) (define (apply . xs) 'mine) ((cut vector <> 2 <...>) 1 3)", "#(1 2 3)"},
        {"(let ((if (lambda xs 'mine))) (cond (#f 1) (else 2)))", "2"},
        {"(define (memv . xs) #t) (case 5 ((1) 'one) (else 'other))", "other"},
    };
    EXPECT_CASES_USING("(srfi srfi-26)", cases);
}

TEST(Derived, SyntaxErrors) {
    std::vector<Case> cases = {
        {"(cond ())", "ERROR syntax-error: Syntax error:\nunknown location: bad cond clause in form ()"},
        {"(cond (1 . 2))", "ERROR syntax-error: Syntax error:\nunknown file:1:6: malformed form in form (1 . 2)"},
        {"(case)", "ERROR syntax-error: Syntax error:\nunknown file:1:0: bad case in form (case)"},
        {"(case 1 ())", "ERROR syntax-error: Syntax error:\nunknown location: bad case clause in form ()"},
        {"(do ((i)) (#t))", "ERROR syntax-error: Syntax error:\nunknown file:1:5: bad do binding in form (i)"},
        {"(do () ())", "ERROR syntax-error: Syntax error:\nunknown file:1:0: bad do test in form (do () ())"},
        {"(do ())", "ERROR syntax-error: Syntax error:\nunknown file:1:0: bad do in form (do ())"},
        {"(while)", "ERROR syntax-error: Syntax error:\nunknown file:1:0: bad while in form (while)"},
        {"(let-values (((a) 1 2)) a)", "ERROR syntax-error: Syntax error:\nunknown file:1:13: bad let-values binding in form ((a) 1 2)"},
        {"(define-values (a))", "ERROR syntax-error: Syntax error:\nunknown file:1:0: bad define-values in form (define-values (a))"},
        {"(receive (a) 1)", "ERROR syntax-error: Syntax error:\nunknown file:1:0: bad receive in form (receive (a) 1)"},
        {"(parameterize ((p)) 1)", "ERROR syntax-error: Syntax error:\nunknown file:1:15: bad parameterize binding in form (p)"},
        {"(with-fluids ())", "ERROR syntax-error: Syntax error:\nunknown file:1:0: bad with-fluids in form (with-fluids ())"},
        {"(and-let* ((a b c)))", "ERROR syntax-error: Syntax error:\nunknown file:1:11: bad and-let* clause in form (a b c)"},
        {"(cut)", "ERROR syntax-error: Syntax error:\nunknown file:1:0: bad cut in form (cut)"},
        {"(cute)", "ERROR syntax-error: Syntax error:\nunknown file:1:0: bad cut in form (cute)"},
        {"(let/ec k)", "ERROR syntax-error: Syntax error:\nunknown file:1:0: bad let-escape-continuation in form (let/ec k)"},
        {"(false-if-exception)", "ERROR syntax-error: Syntax error:\nunknown file:1:0: bad false-if-exception in form (false-if-exception)"},
        {"(read-set! x)", "ERROR syntax-error: Syntax error:\nunknown file:1:0: bad read-set! in form (read-set! x)"},
        {"(include)", "ERROR syntax-error: Syntax error:\nunknown file:1:0: source expression failed to match any pattern in form (include)"},
        {"(include 5)", "ERROR misc-error: In procedure string->utf8: Wrong type argument in position 1 (expecting string): 5"},
        {"(include \"rel.scm\")",
         "ERROR misc-error: In procedure include: attempt to include relative file name but could not determine base dir"},
        {"(include-from-path \"no/such/file.scm\")",
         "ERROR syntax-error: Syntax error:\nunknown file:1:19: include-from-path: file not found in path in subform \"no/such/file.scm\" of (include-from-path \"no/such/file.scm\")"},
    };
    EXPECT_CASES_USING("(srfi srfi-2) (srfi srfi-26) (srfi srfi-11) (kscheme control) (kscheme receive)", cases);
}

TEST(Derived, IncludeResolvesAgainstTheIncludingFile) {
    auto dir = std::filesystem::temp_directory_path() / "kestrun-include-test";
    std::filesystem::create_directories(dir / "sub");
    std::ofstream(dir / "outer.scm") << "(define from-outer 1)\n(include \"sub/inner.scm\")\n";
    std::ofstream(dir / "sub" / "inner.scm") << "(include \"leaf.scm\")\n(define from-inner (+ from-leaf 1))\n";
    std::ofstream(dir / "sub" / "leaf.scm") << "(define from-leaf 10)\n";
    std::ofstream(dir / "empty.scm") << "";
    std::string outer = (dir / "outer.scm").string();
    std::string include = "(include \"" + outer + "\") (list from-outer from-leaf from-inner)";
    std::string empty = "(include \"" + (dir / "empty.scm").string() + "\")";
    std::vector<Case> cases = {
        {include.c_str(), "(1 10 11)"},
        {empty.c_str(), "#<unspecified>"},
    };
    EXPECT_CASES(cases);
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace kestrun_scheme
