// Scheme expressions and their printed results (or error key and message).
#include <gtest/gtest.h>

#include "scheme_support.hpp"

using namespace kestrun_scheme;
using scheme_test::Case;

TEST(Eval, QuotingAndQuasiquote) {
    std::vector<Case> cases = {
        {"'(1 \"a\" #\\b)", "(1 \"a\" #\\b)"},
        {"(quote)", "ERROR syntax-error: Syntax error:\nunknown file:1:0: bad quote in form (quote)"},
        {"(define x 5) (define xs '(2 3)) `(1 ,x ,@xs 4)", "(1 5 2 3 4)"},
        {"`((unquote-splicing xs) 4)", "(2 3 4)"},
        {"`(a unquote x)", "(a . 5)"},
        {"`#(1 ,x)", "#(1 5)"},
        {"`(1 `(2 ,(3 ,x)))", "(1 (quasiquote (2 (unquote (3 5)))))"},
        {"`(1 2)", "(1 2)"},
        {"(quasiquote 1 2)", "ERROR syntax-error: Syntax error:\nunknown file:1:0: bad quasiquote in form (quasiquote 1 2)"},
        {"unquote", "ERROR unbound-variable: Unbound variable: unquote"},
    };
    EXPECT_CASES(cases);
}

TEST(Eval, DefineLambdaAndBodies) {
    std::vector<Case> cases = {
        {"(define (f x) (* x 2)) (f 21)", "42"},
        {"f", "#<procedure f (x)>"},
        {"(define ((adder a) b) (+ a b)) ((adder 2) 3)", "5"},
        {"(define g (lambda () 1)) (procedure-name g)", "g"},
        {"(define h f) (procedure-name h)", "f"},
        {"((lambda args args) 1 2 3)", "(1 2 3)"},
        {"((lambda (a . b) b) 1)", "()"},
        {"(define (rst a . b) b) (rst)", "ERROR wrong-number-of-args: Wrong number of arguments to #<procedure rst (a . b)>"},
        {"(lambda 5 1)", "ERROR syntax-error: Syntax error:\nunknown location: invalid parameter list in form 5"},
        {"(lambda (\"a\") 1)", "ERROR syntax-error: Syntax error:\nunknown file:1:8: invalid parameter in form (\"a\")"},
        {"((lambda (if) (if 1 2 3)) list)", "(1 2 3)"},
        {"((lambda () \"doc\"))", "\"doc\""},
        {"(define (doc) \"the doc\" 1) (list (doc) (procedure-documentation doc))", "(1 \"the doc\")"},
        {"(let () (display 1) (define x 2) x)", "2"},
        {"(let ((x 1)) (define y 2))",
         "ERROR syntax-error: Syntax error:\nunknown file:1:0: body should end with an expression in form (let ((x 1)) (define y 2))"},
        {"(let () (begin))", "ERROR syntax-error: Syntax error:\nunknown file:1:0: empty body in form (let () (begin))"},
        {"(f . 1)", "ERROR syntax-error: Syntax error:\nunknown file:1:0: bad call form in form (f . 1)"},
        {"(if 1 (define z 1) 2)",
         "ERROR syntax-error: Syntax error:\nunknown file:1:6: definition in expression context, where definitions are not allowed, in form (define z 1)"},
        {"lambda", "ERROR syntax-error: Syntax error:\nunknown location: lambda: bad lambda in form lambda"},
        {"()", "()"},
        {"(begin)", "#<unspecified>"},
        {"(begin (define b1 1) (car '()))", "ERROR wrong-type-arg: In procedure car: Wrong type argument in position 1 (expecting pair): ()"},
        {"b1", "1"},
        {"(1 2)", "ERROR wrong-type-arg: Wrong type to apply: 1"},
        {"(no-such-thing)", "ERROR unbound-variable: Unbound variable: no-such-thing"},
        {"(set! no-such-thing 1)", "ERROR unbound-variable: Unbound variable: no-such-thing"},
        {"(define v 1) (set! v 2) v", "2"},
        {"(define (counter) (let ((n 0)) (lambda () (set! n (+ n 1)) n))) (define c (counter)) (c) (c)", "2"},
        {"((lambda (x) (let ((get (lambda () x))) (set! x 9) (get))) 1)", "9"},
        {"(list 1 2 3 4 5 6 7 8 9 10 11)", "(1 2 3 4 5 6 7 8 9 10 11)"},
        {"(define (nine a b c d e f g h i) (list i h)) (nine 1 2 3 4 5 6 7 8 9)", "(9 8)"},
        {"(list (values) (values 1 2))", "(#<unspecified> 1)"},
        {"(define-public pub 1) pub", "1"},
    };
    EXPECT_CASES(cases);
}

TEST(Eval, OptionalAndKeywordFormals) {
    std::vector<Case> cases = {
        {"((lambda* (a #:optional (b 2) c) (list a b c)) 1)", "(1 2 #f)"},
        {"((lambda* (a #:optional (b a)) (list a b)) 7)", "(7 7)"},
        {"((lambda* (#:key (x 1 #:y)) x) #:y 5)", "5"},
        {"((lambda* (#:key a #:allow-other-keys) a) #:b 1 #:a 2)", "2"},
        {"((lambda* (#:key a) a) #:b 1 #:a 2)", "ERROR keyword-argument-error: Unrecognized keyword: #:b"},
        {"((lambda* (#:key a) a) #:a)", "ERROR keyword-argument-error: Keyword argument has no value: #:a"},
        {"((lambda* (#:key a) a) 5)", "ERROR keyword-argument-error: Invalid keyword: 5"},
        {"((lambda* (#:optional a #:rest r #:key b) (list a r b)) 1 #:b 2)", "(1 (#:b 2) 2)"},
        {"((lambda* (a #:rest r . s) s) 1 2 3)", "(2 3)"},
        {"(lambda (#:key a) a)", "ERROR syntax-error: Syntax error:\nunknown file:1:8: invalid parameter in form (#:key a)"},
        {"(lambda* (#:foo a) a)", "ERROR syntax-error: Syntax error:\nunknown file:1:9: invalid keyword in parameter list in form (#:foo a)"},
        {"(define* (kw #:key (size 10)) size) (list (kw) (kw #:size 3))", "(10 3)"},
        {"(define* (opt a #:optional b) (list a b)) (opt 1 2 3)", "ERROR wrong-number-of-args: Wrong number of arguments to #<procedure opt (a #:optional b)>"},
    };
    EXPECT_CASES(cases);
}

TEST(Eval, LetForms) {
    std::vector<Case> cases = {
        {"(let ((x 1) (y 2)) (+ x y))", "3"},
        {"(let ((x 1)) (let ((x 2) (y x)) y))", "1"},
        {"(let* ((x 1) (y (+ x 1))) (list x y))", "(1 2)"},
        {"(letrec ((ev? (lambda (n) (if (= n 0) #t (od? (- n 1))))) (od? (lambda (n) (if (= n 0) #f (ev? (- n 1)))))) (ev? 100))", "#t"},
        {"(letrec ((a (lambda () b)) (b 2)) (a))", "2"},
        {"(letrec ((a b) (b 1)) a)", "ERROR unbound-variable: Unbound variable: b"},
        {"(let loop ((i 0) (acc '())) (if (= i 3) acc (loop (+ i 1) (cons i acc))))", "(2 1 0)"},
        {"(let ((f (lambda () 1))) (procedure-name f))", "f"},
        {"(let loop)", "ERROR syntax-error: Syntax error:\nunknown file:1:0: bad named let in form (let loop)"},
        {"(let loop ())", "ERROR syntax-error: Syntax error:\nunknown file:1:0: bad named let in form (let loop ())"},
        {"(let)", "ERROR syntax-error: Syntax error:\nunknown file:1:0: bad let in form (let)"},
        {"(let ((1 2)) 3)", "ERROR syntax-error: Syntax error:\nunknown file:1:0: bad binding in form (let ((1 2)) 3)"},
        {"(let (x) 1)", "1"},
        {"(when #t 1 2)", "2"},
        {"(unless #t 1)", "#<unspecified>"},
        {"(when #f 1)", "#<unspecified>"},
        {"(and 1 2 #f 3)", "#f"},
        {"(or #f 2 3)", "2"},
        {"(list (and) (or) (and 5) (or 6))", "(#t #f 5 6)"},
        {"(if #f #f)", "#<unspecified>"},
        {"(eval-when (expand load eval) 1 2)", "2"},
        {"(define (set-test) (let ((p (cons 1 2))) (set! (car p) 10) p)) (set-test)", "(10 . 2)"},
    };
    EXPECT_CASES(cases);
}

TEST(Eval, CaseLambdaAndProcedures) {
    std::vector<Case> cases = {
        {"(define cl (case-lambda ((x) 'one) ((x y) 'two) ((x . r) 'many))) (list (cl 1) (cl 1 2) (cl 1 2 3))",
         "(one two many)"},
        {"((case-lambda ((x) 1) ((x y y2) 2)) 1 2)", "ERROR wrong-number-of-args: Wrong number of arguments to #<procedure>"},
        {"(case-lambda (x))", "ERROR syntax-error: Syntax error:\nunknown file:1:0: bad case-lambda clause in form (case-lambda (x))"},
        {"(list (procedure? not) (procedure? (lambda () 1)) (procedure? (make-parameter 1)) (procedure? (make-hook)))",
         "(#t #t #t #f)"},
        {"(list (thunk? (lambda args args)) (thunk? (lambda (x) x)) (thunk? 5))", "(#t #f #f)"},
        {"(list (procedure-minimum-arity not) (procedure-minimum-arity catch) (procedure-minimum-arity (lambda (a . r) a)) (procedure-minimum-arity 5))",
         "((1 0 #f) (3 1 #f) (1 0 #t) #f)"},
        {"(define (named) 1) (set-procedure-property! named 'name 'other) (procedure-name named)", "other"},
        {"(set-procedure-property! named 'name #f) (procedure-name named)", "named"},
        {"(set-procedure-property! not 'x 1) (list (procedure-property not 'x) (procedure-properties not))", "(1 ((x . 1)))"},
        {"(set-procedure-property! 5 'x 1)", "ERROR wrong-type-arg: In procedure set-procedure-property!: Wrong type argument in position 1: 5"},
        {"(list (procedure-properties 5) (procedure-source not))", "(() #f)"},
        {"(define p (cons 1 2)) ((setter car) p 9) p", "(9 . 2)"},
        {"(setter (make-procedure-with-setter car cdr))", "#<procedure cdr (_)>"},
        {"(setter cons)", "ERROR wrong-type-arg: In procedure setter: Wrong type argument in position 1 (expecting procedure with setter): #<procedure cons (_ _)>"},
        {"(define prop (make-object-property)) (prop 'a)", "#f"},
        {"((setter prop) 'a 3) (list (prop 'a) (object-property 'a prop))", "(3 #f)"},
        {"(prop)", "ERROR misc-error: In procedure object-property: expected one argument"},
        {"(define obj (list 1)) (list (set-object-property! obj 'k 1) (set-object-property! obj 'k 2) (object-properties obj))",
         "(1 2 ((k . 2)))"},
        {"(procedure (make-procedure-with-setter car cdr))", "#<procedure car (_)>"},
        {"(procedure car)", "ERROR wrong-type-arg: In procedure procedure: Wrong type argument in position 1: #<procedure car (_)>"},
    };
    EXPECT_CASES(cases);
}

TEST(Eval, Utilities) {
    std::vector<Case> cases = {
        {"(list (values 1) (call-with-values (lambda () (values 1 2)) +) (call-with-values (lambda () 5) list) (%values->list (values)))",
         "(1 3 (5) ())"},
        {"(list (eq?) (equal? 1) (eq? 'a 'a 'b) (eqv? 2 2.0) (equal? \"ab\" \"ab\") (eqv? \"ab\" \"ab\"))", "(#t #t #f #f #t #f)"},
        {"(list (eqv? 0.0 -0.0) (eqv? +nan.0 +nan.0) (eqv? (expt-free 1) 1))", "ERROR unbound-variable: Unbound variable: expt-free"},
        {"(list (eqv? 0.0 -0.0) (eqv? +nan.0 +nan.0) (eqv? 100000000000000000000 100000000000000000000) (eqv? 1/2 2/4))",
         "(#f #t #t #t)"},
        {"(list (noop) (noop 1 2) (identity 3) (not #f) (boolean? 0) (unspecified? (if #f #f)))", "(#f 1 3 #t #f #t)"},
        {"(define n 0) (define pr (delay (begin (set! n (+ n 1)) n))) (list (force pr) (force pr) n (promise? pr) (force 5))",
         "(1 1 1 #t 5)"},
        {"(define fail-once #t) (define pf (delay (if fail-once (begin (set! fail-once #f) (car '())) 'ok)))"
         "(catch #t (lambda () (force pf)) (lambda args 'failed))", "failed"},
        {"(force pf)", "ok"},
        {"(map-free)", "ERROR unbound-variable: Unbound variable: map-free"},
        {"(let ((s (gc-stats))) (list (length s) (car (car s)) (equal? (cdr (assq 'heap-size s)) (cdr (assq 'heap-total-allocated s)))))",
         "(7 gc-time-taken #t)"},
        {"(list (gc) (object->string \"x\") (object->string 'a display))", "(#<unspecified> \"\\\"x\\\"\" \"a\")"},
        {"(list (ngettext \"one\" \"many\" 1) (ngettext \"one\" \"many\" 2) (textdomain) (setlocale 0) (gettext \"m\"))",
         "(\"one\" \"many\" \"virudaza\" \"C\" \"m\")"},
        {"(list (supports-source-properties? 'a) (supports-source-properties? \"s\") (source-properties 'sym))", "(#f #t ())"},
    };
    EXPECT_CASES(cases);
}

TEST(Eval, Control) {
    std::vector<Case> cases = {
        {"(catch #t (lambda () (throw 'k 1 2)) list)", "(k 1 2)"},
        {"(catch 'j (lambda () (throw 'k)) list)", "ERROR k: Throw to key `k' with args `()'."},
        {"(catch #t (lambda () (exit 3)) (lambda args args))", "(quit 3)"},
        {"(call/cc (lambda (k) (catch #t (lambda () (k 1)) (lambda args 'caught))))", "1"},
        {"(call/cc (lambda (k) (+ 1 (k 42))))", "42"},
        {"(call/cc (lambda (k) (k)))", "#<values ()>"},
        {"(call/cc (lambda (k) (k 1 2)))", "#<values (1 2)>"},
        {"(call/cc (lambda (outer) (call/cc (lambda (inner) (outer 'out))) 'not-here))", "out"},
        {"(define saved #f) (call/cc (lambda (k) (set! saved k) 1))", "1"},
        // The seventh continuation of this thread, applied after its call/cc returned.
        {"(saved 2)", "ERROR %escape: Throw to key `%escape' with args `(7 2)'."},
        {"(with-exception-handler (lambda (c) c) (lambda () (raise 'oops)))", "oops"},
        {"(with-exception-handler (lambda (c) (list (exception-kind c) (exception-args c))) (lambda () (car 1)))",
         "(wrong-type-arg (\"car\" \"Wrong type argument in position 1 (expecting pair): ~S\" (1) (1)))"},
        {"(exception-kind 'oops)", "%exception"},
        {"(catch 'k (lambda () (with-throw-handler 'k (lambda () (throw 'k 1)) (lambda args (set! saved args)))) list)",
         "(k 1)"},
        {"saved", "(k 1)"},
        {"(error 'bad 1 \"two\")", "ERROR misc-error: bad 1 \"two\""},
        {"(catch #t (lambda () (error 'bad 1 2)) (lambda (k s m a r) (list k s m a r)))",
         "(misc-error #f \"~A ~S ~S\" (bad 1 2) #f)"},
        {"(error)", "ERROR misc-error: ?"},
        {"(scm-error 'my-key \"who\" \"msg ~A\" '(1) #f)", "ERROR my-key: Throw to key `my-key' with args `(\"who\" \"msg ~A\" (1) #f)'."},
        {"(scm-error 'misc-error \"who\" \"msg ~A\" '(1) #f)", "ERROR misc-error: In procedure who: msg 1"},
        {"(define log '()) (define (note x) (set! log (cons x log)))"
         "(catch #t (lambda () (dynamic-wind (lambda () (note 'before)) (lambda () (throw 'x)) (lambda () (note 'after)))) (lambda a 'caught))"
         "(reverse log)",
         "(before after)"},
        {"(catch #t (lambda () (dynamic-wind (lambda () 1) (lambda () (throw 'x)) (lambda () (throw 'y)))) (lambda (k . a) k))", "y"},
        {"(set! log '()) (catch #t (lambda () (dynamic-wind (lambda () (throw 'b)) (lambda () (note 't)) (lambda () (note 'a)))) (lambda (k . a) (list k log)))",
         "(b ())"},
        {"(dynamic-wind (lambda () 1) (lambda () 'value) (lambda () 3))", "value"},
        {"(call-with-prompt 'p (lambda () (+ 1 (abort-to-prompt 'p 5 6))) (lambda (k a b) (list a b)))", "(5 6)"},
        {"(call-with-prompt 'p (lambda () (abort-to-prompt 'p)) (lambda (k) (k 1)))",
         "ERROR misc-error: delimited continuations cannot be re-entered"},
        {"(call-with-prompt 'p (lambda () (abort-to-prompt 'q 1)) (lambda (k . a) a))",
         "ERROR %abort: Throw to key `%abort' with args `(q 1)'."},
        {"(call-with-prompt (default-prompt-tag) (lambda () 7) list)", "7"},
        {"(symbol? (make-prompt-tag))", "#t"},
        {"(catch #t (lambda () (exit)) list)", "(quit)"},
        {"(catch 'quit (lambda () (quit #f)) list)", "(quit #f)"},
    };
    EXPECT_CASES(cases);
}

TEST(Eval, FluidsAndParameters) {
    std::vector<Case> cases = {
        {"(list (fluid-ref (make-fluid)) (fluid-bound? (make-unbound-fluid)) (fluid? (make-parameter 1)) (parameter? (make-fluid)))",
         "(#f #f #f #f)"},
        {"(define uf (make-unbound-fluid)) (fluid-ref uf)", "ERROR misc-error: In procedure fluid-ref: unbound fluid: #<fluid>"},
        {"(define fl (make-fluid 1)) (list (with-fluids* (list fl) '(2) (lambda () (fluid-ref fl))) (fluid-ref fl))", "(2 1)"},
        {"(catch #t (lambda () (with-fluid* fl 5 (lambda () (throw 'x)))) (lambda a (fluid-ref fl)))", "1"},
        {"(define dbl (make-parameter 2 (lambda (x) (* x 2)))) (list (dbl) (with-fluids* (list dbl) '(3) dbl))", "(4 6)"},
        {"(dbl 5) (dbl)", "5"},
        {"(dbl 1 2)", "ERROR misc-error: In procedure parameter: too many arguments"},
        {"(with-fluids* (list fl fl) '(7) (lambda () (fluid-ref fl)))", "7"},
        {"(with-fluids* (list fl 5) '(8 9) (lambda () 0))",
         "ERROR wrong-type-arg: In procedure with-fluids*: Wrong type argument in position 1 (expecting fluid): 5"},
        {"(fluid-ref fl)", "1"},
        {"(with-fluid* dbl 1 (lambda () 0))",
         "ERROR wrong-type-arg: In procedure with-fluid*: Wrong type argument in position 1 (expecting fluid): #<parameter>"},
        {"(fluid-set! fl 3) (fluid-ref fl)", "3"},
    };
    EXPECT_CASES(cases);
}

TEST(Eval, Hooks) {
    std::vector<Case> cases = {
        {"(define h (make-hook 2)) (define (a . x) 'a) (define (b . x) 'b) (define (c . x) 'c)"
         "(add-hook! h a) (add-hook! h b) (add-hook! h c #t) (map-names (hook->list h))",
         "ERROR unbound-variable: Unbound variable: map-names"},
        {"(equal? (hook->list h) (list b a c))", "#t"},
        {"(add-hook! h a) (equal? (hook->list h) (list a b c))", "#t"},
        {"(remove-hook! h 'absent)", "#<unspecified>"},
        {"(define seen '()) (define h2 (make-hook)) (add-hook! h2 (lambda args (set! seen (cons args seen))))"
         "(run-hook h2 1 2 3) seen",
         "((1 2 3))"},
        {"(define h3 (make-hook)) (add-hook! h3 (lambda () (set! seen 'second)) #t) (add-hook! h3 (lambda () (car '())))"
         "(set! seen 'none) (catch #t (lambda () (run-hook h3)) (lambda a seen))",
         "none"},
        {"(list (hook? h) (hook-empty? (make-hook)) (run-hook (make-hook)))", "(#t #t #<unspecified>)"},
        {"(hook-empty? 5)", "ERROR wrong-type-arg: In procedure hook-empty?: Wrong type argument in position 1: 5"},
        {"(reset-hook! h) (hook->list h)", "()"},
    };
    EXPECT_CASES(cases);
}

TEST(Eval, CondExpandAndModules) {
    std::vector<Case> cases = {
        {"(cond-expand (kestrun 1) (else 2))", "1"},
        {"(cond-expand ((not kscheme) 1))", "#<unspecified>"},
        {"(cond-expand (srfi-999 1))", "1"},
        {"(cond-expand ((library (foo)) 1))", "1"},
        {"(cond-expand ((and r7rs (or nothing full-unicode)) 'yes) (else 'no))", "yes"},
        {"(@ x)", "ERROR syntax-error: Syntax error:\nunknown file:1:0: bad module reference in form (@ x)"},
        {"(use-modules ((kscheme foo) #:select))",
         "ERROR syntax-error: Syntax error:\nunknown location: source expression failed to match any pattern in form (#:select)"},
        {"(use-modules ((kscheme foo) select (x)))",
         "ERROR syntax-error: Syntax error:\nunknown file:1:0: define-module: expected keyword arg in subform select of (use-modules ((kscheme foo) select (x)))"},
        {"(define-module (my mod) #:export (a (b . c))) (define a 1) (define b 2) (define hidden 3)"
         "(current-module)",
         "#<directory (my mod)>"},
        {"(set-current-module (resolve-module '(kscheme-user))) (list (@ (my mod) a) (@ (my mod) c) (@@ (my mod) hidden) (@ (my mod) hidden))",
         "(1 2 3 3)"},
        {"(@ (my mod) nothing)", "ERROR unbound-variable: Unbound variable: nothing"},
        {"(use-modules (my mod)) (list a c)", "(1 2)"},
        {"(@ (no such module) x)", "ERROR misc-error: In procedure resolve-module: no code for module (no such module)"},
        {"(re-export undefined-name)", "ERROR misc-error: In procedure re-export: Undefined variable: undefined-name"},
        {"(%define-module 'sym)", "ERROR syntax-error: Syntax error:\nunknown location: bad define-module in form sym"},
        {"(eval '(+ 1 2) (resolve-module '(kscheme)))", "3"},
        {"(eval 'x 5)", "ERROR wrong-type-arg: In procedure eval: Wrong type argument in position 2 (expecting module): 5"},
        {"(eval-string \"(define es 1) es\")", "1"},
        {"es", "1"},
        {"(primitive-eval '(* 6 7))", "42"},
        {"(%current-compile-module)", "#<directory (kscheme-user)>"},
    };
    EXPECT_CASES(cases);
}

TEST(Eval, Macros) {
    std::vector<Case> cases = {
        {"(define-macro (my-if c a b) `(if ,c ,a ,b)) (my-if #t 1 2)", "1"},
        {"(defmacro swap! (a b) `(let ((tmp ,a)) (set! ,a ,b) (set! ,b tmp))) (define s1 1) (define s2 2) (swap! s1 s2) (list s1 s2)",
         "(2 1)"},
        {"(define-syntax five (lambda (form) 5)) (five)", "5"},
        {"(let () (define-macro (twice x) `(list ,x ,x)) (twice 3))", "(3 3)"},
        {"(begin (define-macro (m) 1) (m))", "1"},
        {"(if", "ERROR read-error: #<unknown port>:1:4: unexpected end of input while searching for: )"},
        {"if", "ERROR syntax-error: Syntax error:\nunknown location: source expression failed to match any pattern in form if"},
        {"(define-syntax-rule (id x) x) (id 7)", "7"},
    };
    EXPECT_CASES(cases);
}

TEST(Eval, CatchersAndTheirStacks) {
    std::vector<Case> cases = {
        {"(define order '())"
         "(catch 'k (lambda () (throw 'k 1)) (lambda args (set! order (cons 'handler order)))"
         "  (lambda args (set! order (cons 'pre order))))"
         "order",
         "(handler pre)"},
        {"(catch 'k (lambda () (throw 'k 1)) (lambda args 'handled) (lambda args (throw 'other)))",
         "ERROR other: Throw to key `other' with args `()'."},
        {"(catch #t (lambda () (catch #t (lambda () (throw 'inner)) (lambda (k) (throw 'outer)))) (lambda (k) k))", "outer"},
        {"(with-exception-handler (lambda (c) 'handled) (lambda () (scm-error '%exception #f \"m\" #f #f)))", "handled"},
        {"(with-exception-handler (lambda (c) 'h) (lambda () (throw '%exception)))",
         "ERROR wrong-type-arg: In procedure car: Wrong type argument in position 1: ()"},
        {"(define h (make-hook)) (define ran '())"
         "(define (self . a) (remove-hook! h self) (set! ran (cons 'self ran)))"
         "(add-hook! h (lambda a (set! ran (cons 'other ran)))) (add-hook! h self) (run-hook h) ran",
         "(other self)"},
        {"(length (hook->list h))", "1"},
        {"(call-with-values (lambda () (call/cc (lambda (k) (k 1 2)))) list)", "(1 2)"},
    };
    EXPECT_CASES(cases);
}

TEST(Eval, ModuleDeclarationOptions) {
    std::vector<Case> cases = {
        {"(%define-module '((opts a) #:pure #:export (x)))"
         "(define x 1) (set-current-module (resolve-module '(kscheme-user))) (@ (opts a) x)",
         "1"},
        {"(%define-module '((opts b) #:version (1 0) #:export (y) #:no-backtrace))"
         "(define y 2) (set-current-module (resolve-module '(kscheme-user))) (@ (opts b) y)",
         "2"},
        {"(%define-module '((opts c) #:use-module (opts a) #:re-export (x)))"
         "(set-current-module (resolve-module '(kscheme-user))) (@ (opts c) x)",
         "1"},
        {"(%define-module '((opts d) #:use-module ((opts b) #:select ((y . why)))))"
         "(define z why) (set-current-module (resolve-module '(kscheme-user))) (@@ (opts d) z)",
         "2"},
        {"(%define-module '((opts e) #:use-module (no such)))", "ERROR misc-error: In procedure resolve-module: no code for module (no such)"},
        {"(set-current-module (resolve-module '(kscheme-user))) (use-modules 5)",
         "ERROR syntax-error: Syntax error:\nunknown location: bad module specification in form 5"},
        {"(let () (if) (quote))", "ERROR syntax-error: Syntax error:\nunknown file:1:13: bad quote in form (quote)"},
    };
    EXPECT_CASES(cases);
}
