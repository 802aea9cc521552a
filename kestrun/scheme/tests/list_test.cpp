// Pairs, the list library, association lists, vectors, sorting and combinators.

#include <gtest/gtest.h>

#include "scheme_support.hpp"

namespace kestrun_scheme {
namespace {

using scheme_test::Case;

TEST(Lists, CorePrimitivesAndShapes) {
    std::vector<Case> cases = {
        {"(define (vals thunk) (call-with-values thunk list)) (define circ (list 1 2 3)) (set-cdr! (cddr circ) circ) "
         "(define (err thunk) (catch #t thunk (lambda (key subr msg . rest) (list key subr msg)))) 'ok",
         "ok"},
        {"(car '())", "ERROR wrong-type-arg: In procedure car: Wrong type argument in position 1 (expecting pair): ()"},
        {"(caddr '(1 2))", "ERROR wrong-type-arg: In procedure caddr: Wrong type (expecting pair): ()"},
        {"(cddr '(1 . 2))", "ERROR wrong-type-arg: In procedure cddr: Wrong type (expecting pair): 2"},
        {"(list (list? '(1 . 2)) (list? circ) (cons* 1) (cons* 1 2 '(3)) (make-list 2) (cadddr '(1 2 3 4)))",
         "(#f #f 1 (1 2 3) (() ()) 4)"},
        {"(err (lambda () (length circ)))", "(wrong-type-arg \"length\" \"Wrong type argument in position ~A: ~S\")"},
        {"(length '(1 2 . 3))", "ERROR wrong-type-arg: In procedure length: Wrong type argument in position 1: (1 2 . 3)"},
        {"(make-list -1)", "ERROR out-of-range: In procedure make-list: Argument 1 out of range: -1"},
        {"(list (append) (append '() 5) (append '(1) 2) (append '(1 2) '(3) '(4 . 5)))", "(() 5 (1 . 2) (1 2 3 4 . 5))"},
        {"(append '(1) 2 '(3))", "ERROR wrong-type-arg: In procedure append: Wrong type argument in position 2: 2"},
        {"(define a (list 1)) (list (append! '() a '() (list 2)) a)", "((1 2) (1 2))"},
        {"(err (lambda () (append! (list 1) circ '())))", "(misc-error \"append!\" \"Circular structure in position 1: ~S\")"},
        {"(list (reverse! (list 1 2) '(3)) (reverse! '() 7) (reverse '(1 2 3)))", "((2 1 3) 7 (3 2 1))"},
        {"(list-ref '(1 2) 2)", "ERROR out-of-range: In procedure list-ref: Argument 2 out of range: 2"},
        {"(list (list-tail '(1 2 . 3) 2) (list-head '(1 2 . 3) 2) (take '(1 2 3) 2) (drop '(1 2 3) 2))", "(3 (1 2) (1 2) (3))"},
        {"(drop '(1) 2)", "ERROR wrong-type-arg: In procedure list-tail: Wrong type argument in position 1: (1)"},
        {"(define l (list 1 2 3)) (list (list-set! l 0 'x) l)", "(x (x 2 3))"},
        {"(define src '(1 2 . 3)) (define cp (list-copy src)) (list cp (eq? cp src) (list-copy 5))", "((1 2 . 3) #f 5)"},
        {"(list (last-pair '()) (last-pair '(1 2 . 3)) (last-pair '(1 2 3)))", "(() (2 . 3) (3))"},
        {"(err (lambda () (last-pair circ)))", "(misc-error \"last-pair\" \"Circular structure in position 1: ~S\")"},
        {"(last-pair 5)", "ERROR wrong-type-arg: In procedure last-pair: Wrong type argument in position 1: 5"},
        {"(list (memv 1.0 '(1 1.0)) (member (list 1) '((1))) (member 2 '(1 2 3) <) (memq 'z '(a b)))", "((1.0) ((1)) (3) #f)"},
        {"(memq 'c '(a b . c))", "ERROR wrong-type-arg: In procedure memq: Wrong type argument in position 2: (a b . c)"},
        {"(member 1 '(1) 5)", "ERROR wrong-type-arg: In procedure member: Wrong type argument in position 3 (expecting procedure): 5"},
        {"(define l5 (list 1 2 3 4 5)) (define d (delete 3 l5)) (list d (eq? (cddr d) (cdddr l5)) (eq? (delete 9 l5) l5) (eq? (delete 1 l5) (cdr l5)))",
         "((1 2 4 5) #t #t #t)"},
        {"(list (delete 2 '(1 2 3 2) =) (delete 3 '(1 5 2 7) <) (delq 'a '(a b a c)) (delq! 'a (list 'a 'b)))",
         "((1 3) (1 2) (b c) (b))"},
        {"(delete 1 '(2 . 3))", "ERROR wrong-type-arg: In procedure delete: Wrong type argument in position 2: 3"},
        {"(list (filter odd? '(1 2 3 4 5)) (filter! even? (list 1 2 3 4)) (iota 3) (iota 3 1) (iota 3 0 2) (iota 3.0) (iota 0 'x 'y))",
         "((1 3 5) (2 4) (0 1 2) (1 2 3) (0 2 4) (0.0 1.0 2.0) ())"},
        {"(iota -1)", "ERROR wrong-type-arg: Throw to key `wrong-type-arg' with args `(-1)'."},
        {"(list (map + '(1 2 3) '(10 20)) (map + '(1 2) circ) (map (lambda (x) (* x x)) '(1 2 3)))", "((11 22) (2 4) (1 4 9))"},
        {"(map (lambda (l) (err (lambda () (l 1+ circ)))) (list map for-each))",
         "((wrong-type-arg \"map\" \"Wrong type argument in position ~A: ~S\") (wrong-type-arg \"for-each\" \"Wrong type argument in position ~A: ~S\"))"},
        {"(map (lambda (t) (car (err t))) (list (lambda () (reverse circ)) (lambda () (list-copy circ)) (lambda () (memq 9 circ)) (lambda () (delete 9 circ)) (lambda () (fold + 0 circ))))",
         "(wrong-type-arg wrong-type-arg wrong-type-arg wrong-type-arg wrong-type-arg)"},
        {"(err (lambda () (map + circ circ)))", "(wrong-type-arg \"map\" \"Args do not contain a proper (finite) list: ~S\")"},
        {"(map + '(1) '(1 . 2))", "ERROR wrong-type-arg: In procedure map: Wrong type argument in position 3: (1 . 2)"},
        {"(for-each 5 '())", "ERROR wrong-type-arg: In procedure for-each: Wrong type argument in position 1 (expecting procedure): 5"},
        {"(let ((acc '())) (for-each (lambda (x y) (set! acc (cons (+ x y) acc))) '(1 2 3) '(10 20 30)) acc)", "(33 22 11)"},
    };
    EXPECT_CASES_USING("(srfi srfi-1)", cases);
}

TEST(Lists, LibrarySelectingAndSearching) {
    std::vector<Case> cases = {
        {"(define (vals thunk) (call-with-values thunk list)) (define circ (circular-list 1 2)) 'ok", "ok"},
        {"(list (xcons 1 2) (vals (lambda () (car+cdr '(1 . 2)))) (third '(1 2 3)) (last '(1 2 . 3)) (list-tabulate 4 (lambda (i) (* i i))))",
         "((2 . 1) (1 2) 3 2 (0 1 4 9))"},
        {"(third '(1 2))", "ERROR wrong-type-arg: In procedure third: Wrong type argument in position 1: ()"},
        {"(list (length+ circ) (length+ '(1 2)) (proper-list? circ) (circular-list? circ) (dotted-list? '(1 . 2)) (dotted-list? 5) (null-list? '()))",
         "(#f 2 #f #t #t #t #t)"},
        {"(null-list? '(1 . 2))", "ERROR misc-error: not a proper list in null-list?"},
        {"(list (list= eq?) (list= = '(1 2) '(1 2) '(1 2)) (list= = '(1 2) '(1 2 3)))", "(#t #t #f)"},
        {"(list (take-right '(1 2 3 . 4) 2) (drop-right '(1 2 3 . 4) 1) (take! (list 1 2 3) 2) (drop-right! (list 1 2 3) 1))",
         "((2 3 . 4) (1 2) (1 2) (1 2))"},
        {"(list (vals (lambda () (split-at '(a b c d) 2))) (vals (lambda () (span even? '(2 4 5 6)))) (vals (lambda () (break even? '(1 3 4 5)))))",
         "(((a b) (c d)) ((2 4) (5 6)) ((1 3) (4 5)))"},
        {"(list (take-while even? '(2 4 5 6)) (drop-while even? '(2 4 5 6)) (take-while! even? (list 2 3)))", "((2 4) (5 6) (2))"},
        {"(list (vals (lambda () (partition odd? '(1 2 3 4)))) (remove odd? '(1 2 3 4)) (remove! odd? (list 1 2 3)))",
         "(((1 3) (2 4)) (2 4) (2))"},
        {"(list (delete-duplicates '(a b a c b)) (delete-duplicates '(1 2 1.0 3) =) (delete-duplicates! (list \"x\" \"y\" \"x\")))",
         "((a b c) (1 2 3) (\"x\" \"y\"))"},
        {"(list (find even? '(1 4 5)) (find-tail even? '(1 4 5)) (any odd? '(2 4 5)) (any < '(5 6) '(1 9)) (every odd? '(1 3)) (every + '(1 2) '(3 4)))",
         "(4 (4 5) #t #t #t 6)"},
        {"(list (list-index even? '(1 3 4)) (count even? '(1 2 4)) (count < '(1 5 2) '(2 3 4)) (any odd? '()))", "(2 2 2 #f)"},
    };
    EXPECT_CASES_USING("(srfi srfi-1)", cases);
}

TEST(Lists, FoldingMappingAndZipping) {
    std::vector<Case> cases = {
        {"(define (vals thunk) (call-with-values thunk list)) 'ok", "ok"},
        {"(list (fold cons '() '(1 2 3)) (fold + 0 '(1 2 3)) (fold cons* '() '(a b c) '(1 2 3 4)))",
         "((3 2 1) 6 (c 3 b 2 a 1))"},
        {"(list (fold-right cons '() '(1 2 3)) (fold-right list 'z '(a b) '(1 2)) (reduce + 0 '(1 2 3)) (reduce + 0 '()) (reduce - 0 '(1 2 3 4)))",
         "((1 2 3) (a 1 (b 2 z)) 6 0 2)"},
        {"(list (reduce-right append '() '((1 2) (3) (4 5))) (pair-fold cons '() '(a b)) (pair-fold-right cons '() '(a b)))",
         "((1 2 3 4 5) ((b) (a b)) ((a b) (b)))"},
        {"(list (unfold (lambda (x) (> x 5)) (lambda (x) (* x x)) (lambda (x) (+ x 1)) 1) (unfold-right zero? (lambda (x) (* x x)) (lambda (x) (- x 1)) 4))",
         "((1 4 9 16 25) (1 4 9 16))"},
        {"(list (append-map (lambda (x) (list x (- x))) '(1 3)) (filter-map (lambda (x) (and (number? x) (* x x))) '(a 1 b 3)))",
         "((1 -1 3 -3) (1 9))"},
        {"(list (concatenate '((1) (2 3) ())) (append-reverse '(3 2 1) '(4 5)) (append-reverse! (list 3 2 1) '(4)))",
         "((1 2 3) (1 2 3 4 5) (1 2 3 4))"},
        {"(list (zip '(1 2 3) '(a b c)) (zip '(1 2) '(a)) (unzip1 '((1) (2))) (vals (lambda () (unzip2 '((1 a) (2 b))))))",
         "(((1 a) (2 b) (3 c)) ((1 a)) (1 2) ((1 2) (a b)))"},
    };
    EXPECT_CASES_USING("(srfi srfi-1)", cases);
}

TEST(Lists, AssociationListsAndSets) {
    std::vector<Case> cases = {
        {"(define (vals thunk) (call-with-values thunk list)) (define al (list (cons 'a 1) (cons \"b\" 2) (cons 3 3))) 'ok", "ok"},
        {"(list (assq 'a al) (assv 3 al) (assoc \"b\" al) (assq \"b\" al) (assoc 2.0 '((1 . x) (2 . y)) =))",
         "((a . 1) (3 . 3) (\"b\" . 2) #f (2 . y))"},
        {"(assoc 5 '((1 . a) (7 . b)) (lambda (key k) (< key k)))", "(7 . b)"},
        {"(assq 'x '(5))",
         "ERROR wrong-type-arg: In procedure assq: Wrong type argument in position 2 (expecting association list): (5)"},
        {"(assoc 1 '((1 . 2)) 'nope)", "ERROR wrong-type-arg: In procedure assoc: Wrong type argument in position 3 (expecting procedure): nope"},
        {"(list (acons 'k 'v '()) (assq-ref al 'a) (assoc-ref al \"b\") (assv-ref al 9))", "(((k . v)) 1 2 #f)"},
        {"(define al2 (assq-set! (list (cons 'x 1)) 'y 2)) (list al2 (assq-set! al2 'x 9) (assq-remove! al2 'y))",
         "(((y . 2) (x . 9)) ((y . 2) (x . 9)) ((x . 9)))"},
        {"(list (alist-copy '((a . 1))) (alist-delete 'a '((a . 1) (b . 2) (a . 3))) (rassq 2 '((a . 1) (b . 2))) (rassoc \"v\" '((k . \"v\"))))",
         "(((a . 1)) ((b . 2)) (b . 2) (k . \"v\"))"},
        {"(list (lset-adjoin eq? '(a b) 'c 'a) (lset-union eq? '(a b) '(b c)) (lset-intersection eq? '(a b c) '(b c d)) (lset-difference eqv? '(1 2 3) '(2)))",
         "((c a b) (c a b) (b c) (1 3))"},
        {"(list (lset-xor eq? '(a b) '(b c)) (lset<= eq? '(a) '(a b)) (lset= eq? '(a b) '(b a)) (vals (lambda () (lset-diff+intersection eq? '(a b c) '(b)))))",
         "((c a) #t #t ((a c) (b)))"},
    };
    EXPECT_CASES_USING("(srfi srfi-1) (kscheme list)", cases);
}

TEST(Lists, VectorsWithRanges) {
    std::vector<Case> cases = {
        {"(define v (vector 1 2 3 4 5)) 'ok", "ok"},
        {"(list (vector->list v 1 3) (vector-copy v 2) (vector-append #(1) #(2 3)) (vector-map + #(1 2) #(10 20)) (make-vector 2 'x))",
         "((2 3) #(3 4 5) #(1 2 3) #(11 22) #(x x))"},
        {"(let ((t (make-vector 5 0))) (vector-copy! t 1 v 0 3) t)", "#(0 1 2 3 0)"},
        {"(let ((t (vector 1 2 3 4 5))) (vector-copy! t 1 t 0 3) t)", "#(1 1 2 3 5)"},
        {"(let ((t (make-vector 4 0))) (vector-move-left! v 1 4 t 0) t)", "#(2 3 4 0)"},
        {"(let ((t (vector 1 2))) (vector-fill! t 7) (list t (list->vector '(a b))))", "(#(7 7) #(a b))"},
        {"(list (vector-binary-search #(1 3 5 7) 5 -) (vector-binary-search #(1 3 5 7) 4 -))", "(2 #f)"},
        {"(vector-ref v 5)", "ERROR out-of-range: In procedure vector-ref: Argument 2 out of range: 5"},
        {"(vector-ref '(1) 0)", "ERROR wrong-type-arg: In procedure vector-ref: Wrong type argument in position 1 (expecting vector): (1)"},
        {"(vector->list v 3 2)", "()"},
        {"(vector->list v 3 6)", "ERROR out-of-range: In procedure vector->list: Argument 3 out of range: 6"},
        {"(vector-copy v 'a)", "ERROR wrong-type-arg: In procedure vector-copy: Wrong type argument in position 2 (expecting exact integer): a"},
        {"(vector-map + #(1) #(1 2))", "ERROR misc-error: In procedure vector-map: Vectors of uneven length: (#(1) #(1 2))"},
        {"(list->vector '(1 . 2))", "ERROR wrong-type-arg: In procedure list->vector: Wrong type argument in position 1 (expecting list): (1 . 2)"},
    };
    EXPECT_CASES_USING("(srfi srfi-43)", cases);
}

TEST(Lists, SortingIsStableOnListsAndVectors) {
    std::vector<Case> cases = {
        {"(define (car< a b) (< (car a) (car b))) (define pairs '((2 . a) (1 . b) (2 . c) (1 . d) (0 . e))) 'ok", "ok"},
        {"(list (sort '(3 1 2) <) (sort #(3 1 2) <) (stable-sort pairs car<) (stable-sort (list->vector pairs) car<))",
         "((1 2 3) #(1 2 3) ((0 . e) (1 . b) (1 . d) (2 . a) (2 . c)) #((0 . e) (1 . b) (1 . d) (2 . a) (2 . c)))"},
        {"(list (sort pairs car<) pairs)", "(((0 . e) (1 . b) (1 . d) (2 . a) (2 . c)) ((2 . a) (1 . b) (2 . c) (1 . d) (0 . e)))"},
        {"(define v (vector 5 4 3)) (list (eq? (sort! v <) v) v (sort-list! (list 2 1) <) (sort '() <))", "(#t #(3 4 5) (1 2) ())"},
        {"(let ((v (vector 0 0 0 0 0 9 1))) (restricted-vector-sort! v < 5 7) v)", "#(0 0 0 0 0 1 9)"},
        {"(restricted-vector-sort! (vector 1) < 0 2)", "ERROR out-of-range: In procedure restricted-vector-sort!: endpos 2 out of range of #(1)"},
        {"(list (merge '(1 3 5) '(2 4) <) (merge! (list 1 4) (list 2 3) <) (sorted? '(1 2 2 3) <) (sorted? #(3 1) <))",
         "((1 2 3 4 5) (1 2 3 4) #t #f)"},
        {"(merge '((1 . a) (2 . b)) '((1 . c)) car<)", "((1 . a) (1 . c) (2 . b))"},
        {"(sort '(1 . 2) <)", "ERROR wrong-type-arg: In procedure sort: Wrong type argument in position 1: (1 . 2)"},
        {"(stable-sort 5 <)", "ERROR wrong-type-arg: Wrong type (expecting array): 5"},
        {"(sort '(3 1 2) (lambda (a b) (car a)))", "ERROR wrong-type-arg: In procedure car: Wrong type argument in position 1 (expecting pair): 2"},
    };
    EXPECT_CASES(cases);
}

TEST(Lists, ProcedureCombinators) {
    std::vector<Case> cases = {
        {"(list (->bool 0) (->bool #f) (and=> 5 1+) (and=> #f 1+) ((const 7) 1 2) ((negate odd?) 2) ((compose 1+ *) 2 3))",
         "(#t #f 6 #f 7 #t 7)"},
        {"(list (symbol #\\a #\\b #\\c) (self-evaluating? 1) (self-evaluating? 'a) (self-evaluating? '(1)) (nan) (inf))",
         "(abc #t #f #f +nan.0 +inf.0)"},
    };
    EXPECT_CASES(cases);
}

// The catch handler below gives (key subr message format-arguments).
constexpr const char* ERR_HELPERS =
    "(define (err thunk) (catch #t thunk (lambda (key subr msg args . rest) (list key subr msg args)))) "
    "(define (vals thunk) (call-with-values thunk list)) 'ok";

TEST(Lists, AssociationListAndSetExamples) {
    std::vector<Case> cases = {
        {ERR_HELPERS, "ok"},
        {"(list (assq 'b '((a . 1) (b . 2))) (assq 'c '((a . 1))))", "((b . 2) #f)"},
        {"(map (lambda (al) (err (lambda () (assq 'c al)))) '(((a . 1) . x) (5)))",
         "((wrong-type-arg \"assq\" \"Wrong type argument in position ~A (expecting ~A): ~S\" (2 \"association list\" ((a . 1) . x))) "
         "(wrong-type-arg \"assq\" \"Wrong type argument in position ~A (expecting ~A): ~S\" (2 \"association list\" (5))))"},
        {"(list (assoc \"b\" '((\"a\" . 1) (\"b\" . 2))) (assoc 'c '((a . 1) . x)))", "((\"b\" . 2) #f)"},
        {"(err (lambda () (assoc 'c '((a . 1) . x) eqv?)))",
         "(wrong-type-arg \"assoc\" \"Wrong type argument in position ~A (expecting ~A): ~S\" (2 \"association list\" ((a . 1) . x)))"},
        {"(let* ((calls '()) (r (assoc 2.0 '((1 . a) (2 . b)) (lambda (x y) (set! calls (cons (list x y) calls)) (= x y))))) "
         "(list r (reverse calls)))",
         "((2 . b) ((2.0 1) (2.0 2)))"},
        {"(err (lambda () (assoc 'a '((a . 1)) 5)))",
         "(wrong-type-arg \"assoc\" \"Wrong type argument in position ~A (expecting ~A): ~S\" (3 \"procedure\" 5))"},
        {"(list (assq-ref '((a . 1)) 'a) (assq-ref '(5 (a . 1)) 'a) (assq-ref 7 'a) (assq-set! '() 'a 1))", "(1 1 #f ((a . 1)))"},
        {"(let* ((al (list (cons 'a 1))) (r (assq-set! al 'a 2))) (list (eq? r al) al))", "(#t ((a . 2)))"},
        {"(let* ((al (list (cons 'a 1) (cons 'b 2) (cons 'a 3)))) (list (assq-remove! al 'a) (eq? (assq-remove! al 'a) (cdr al))))",
         "(((b . 2) (a . 3)) #t)"},
        {"(let* ((al '((a . 1))) (c (alist-copy al))) (list c (eq? c al) (eq? (car c) (car al))))", "(((a . 1)) #f #f)"},
        {"(err (lambda () (alist-copy '((a . 1) 5))))",
         "(wrong-type-arg \"alist-copy\" \"Wrong type argument in position ~A: ~S\" (1 5))"},
        {"(let ((al (list (cons 'a 1) (cons 'b 2) (cons 'a 3)))) (list (alist-delete 'a al) (alist-delete! 'a al) al))",
         "(((b . 2)) ((b . 2)) ((a . 1) (b . 2) (a . 3)))"},
        {"(list (rassv 2 '((a . 1) (b . 2))) (err (lambda () (rassq 'x '((a . 1) 5)))))",
         "((b . 2) (wrong-type-arg \"rassq\" \"Wrong type argument in position ~A: ~S\" (2 5)))"},
        {"(let* ((base '(a b)) (r (lset-adjoin eq? base 'c 'a 'c))) (list r (eq? (cdr r) base)))", "((c a b) #t)"},
        {"(let ((second '(a))) (list (lset-union eq? '(a b) '(b c) '(d)) (lset-union eq?) (eq? (lset-union eq? '() second) second)))",
         "((d c a b) () #t)"},
        {"(let* ((l1 '(a b c d)) (d (lset-difference eq? l1 '(b) '(x))) (l2 '(a b))) "
         "(list (lset-intersection eq? '(a b c a) '(a c) '(c a)) d (eq? (cddr d) (cdddr l1)) (eq? (lset-difference eq? l2 '(x)) l2)))",
         "((a c a) (a c d) #t #t)"},
        {"(list (lset-xor eq? '(a b) '(b c)) (lset<= eq? '(a) '(a b) '(a b c)) (lset= eq? '(a b) '(b a a)) (lset= eq? '() '(a)) (lset<= eq?))",
         "((c a) #t #t #f #t)"},
        {"(let ((l1 '(a b))) (list (vals (lambda () (lset-diff+intersection eq? '(a b c d) '(b x) '(c)))) "
         "(vals (lambda () (lset-diff+intersection eq? l1))) (eq? (car (vals (lambda () (lset-diff+intersection eq? l1)))) l1)))",
         "(((a d) (b c)) ((a b) ()) #f)"},
        {"(err (lambda () (lset-union! 5 '(a))))",
         "(wrong-type-arg \"lset-union!\" \"Wrong type argument in position ~A (expecting ~A): ~S\" (1 \"procedure\" 5))"},
    };
    EXPECT_CASES_USING("(srfi srfi-1) (kscheme list)", cases);
}

TEST(Lists, VectorExamples) {
    std::vector<Case> cases = {
        {ERR_HELPERS, "ok"},
        {"(list (map unspecified? (vector->list (make-vector 3))) (make-vector 0 'x))", "((#t #t #t) #())"},
        {"(map (lambda (k) (err (lambda () (make-vector k)))) '(-1 2.0))",
         "((wrong-type-arg \"make-vector\" \"Wrong type argument in position ~A: ~S\" (1 -1)) "
         "(wrong-type-arg \"make-vector\" \"Wrong type argument in position ~A: ~S\" (1 2.0)))"},
        {"(err (lambda () (vector-ref #(a b c) 3)))", "(out-of-range \"vector-ref\" \"Argument 2 out of range: ~S\" (3))"},
        {"(err (lambda () (make-vector (expt 2 40) 0)))", "(out-of-range \"make-vector\" \"Argument ~A out of range: ~S\" (1 1099511627776))"},
        {"(err (lambda () (vector-ref #(a b c) 1.0)))",
         "(wrong-type-arg \"vector-ref\" \"Wrong type argument in position ~A: ~S\" (2 1.0))"},
        {"(vector-ref '(a) 0)",
         "ERROR wrong-type-arg: In procedure vector-ref: Wrong type argument in position 1 (expecting vector): (a)"},
        {"(list (vector->list #(a b c) 1) (vector->list #(a b c) 2 1))", "((b c) ())"},
        {"(list (err (lambda () (vector->list #(a b c) 0 4))) (err (lambda () (vector->list #(a b c) 'x))))",
         "((out-of-range \"vector->list\" \"Argument ~A out of range: ~S\" (3 4)) "
         "(wrong-type-arg \"vector->list\" \"Wrong type argument in position ~A (expecting ~A): ~S\" (2 \"exact integer\" x)))"},
        {"(let ((v #(a b c))) (list (vector-copy v 3) (eq? (vector-copy v) v) (equal? (vector-copy v) v)))", "(#() #f #t)"},
        {"(let ((v (vector 1 2 3 4 5)) (w (vector 1 2 3 4 5))) (vector-copy! v 1 v 0 3) (vector-copy! w 0 w 1 4) (list v w))",
         "(#(1 1 2 3 5) #(2 3 4 4 5))"},
        {"(let ((v (vector 1 2 3 4 5)) (w (vector 1 2 3 4 5))) (vector-move-left! v 0 3 v 1) (vector-move-left! w 1 4 w 0) (list v w))",
         "(#(1 1 1 1 5) #(2 3 4 4 5))"},
        {"(list (vector-append) (err (lambda () (vector-append #(1) '(2)))))",
         "(#() (misc-error \"vector-append\" \"Wrong type argument (expecting vector): ~S\" ((2))))"},
        {"(list (vector-map + #(1 2) #(10 20)) (vector-map 5 #()) (err (lambda () (vector-map + #(1 2) #(1)))))",
         "(#(11 22) #() (misc-error \"vector-map\" \"Vectors of uneven length: ~S\" ((#(1 2) #(1)))))"},
        {"(vector-map car #(1) 7)",
         "ERROR wrong-type-arg: In procedure vector-map: Wrong type argument in position 3 (expecting vector): 7"},
        {"(define (cmp e k) (- e k)) (list (vector-binary-search #(1 3 5 7) 5 cmp) (vector-binary-search #(1 3 5 7) 4 cmp) "
         "(vector-binary-search #() 4 (lambda (e k) (error \"called\"))))",
         "(2 #f #f)"},
        {"(list (err (lambda () (vector-binary-search #() 4 5))) (err (lambda () (vector-binary-search #(1) 1 (lambda (e k) \"s\")))) "
         "(err (lambda () (vector-binary-search #(1 2) 1 cmp 2 1))))",
         "((misc-error \"vector-binary-search\" \"Wrong type argument (expecting procedure): ~S\" (5)) "
         "(wrong-type-arg \"vector-binary-search\" \"Wrong type argument in position ~A: ~S\" (3 \"s\")) "
         "(misc-error \"vector-binary-search\" \"Invalid vector index: ~S\" (2)))"},
    };
    EXPECT_CASES_USING("(srfi srfi-43)", cases);
}

TEST(Lists, SortExamples) {
    std::vector<Case> cases = {
        {ERR_HELPERS, "ok"},
        {"(list (sort '() <) (sort! '() <) (sort '(1) 5) (sort #(1) 5) (sort! (list 1) 'x))", "(() () (1) #(1) (1))"},
        {"(err (lambda () (sort '(2 1) 5)))", "(wrong-type-arg #f \"Wrong type to apply: ~S\" (5))"},
        {"(let* ((l (list 3 1 2)) (s (sort l <))) (list s l))", "((1 2 3) (3 1 2))"},
        {"(let* ((l (list 3 1 2)) (s (sort! l <))) (list s (eq? s l)))", "((1 2 3) #f)"},
        {"(let* ((l (list 2 1)) (p1 l) (p2 (cdr l)) (s (sort! l <))) (list s (eq? s p1) (eq? (cdr s) p2)))", "((1 2) #t #t)"},
        {"(define (car< a b) (< (car a) (car b))) (define data '((1 . a) (0 . b) (1 . c) (0 . d))) "
         "(list (stable-sort data car<) (sort data car<) (sort-list data car<) (stable-sort (list->vector data) car<))",
         "(((0 . b) (0 . d) (1 . a) (1 . c)) ((0 . b) (0 . d) (1 . a) (1 . c)) ((0 . b) (0 . d) (1 . a) (1 . c)) "
         "#((0 . b) (0 . d) (1 . a) (1 . c)))"},
        {"(let* ((v (vector 3 1 2)) (s (sort v <)) (t (stable-sort v <))) (list (eq? (sort! v <) v) (eq? s v) (eq? t v) s t))",
         "(#t #f #f #(1 2 3) #(1 2 3))"},
        {"(let* ((v (vector 3 1 2)) (s (sort v <))) v)", "#(3 1 2)"},
        {"(list (err (lambda () (sort-list #(2 1) <))) (err (lambda () (stable-sort 5 <))) (err (lambda () (sort 5 <))))",
         "((wrong-type-arg \"sort-list\" \"Wrong type argument in position ~A: ~S\" (1 #(2 1))) "
         "(wrong-type-arg #f \"Wrong type (expecting ~A): ~S\" (\"array\" 5)) "
         "(wrong-type-arg \"sort\" \"Wrong type argument in position ~A: ~S\" (1 5)))"},
        {"(define (always a b) #t) (list (err (lambda () (sort! (vector 1 2 3) always))) (sort! (vector 1 2) always) "
         "(sort! (list 1 2 3 4 5) always) (stable-sort! (vector 1 2 3) always))",
         "((misc-error #f \"buggy less predicate used when sorting\" ()) #(2 1) (5 4 3 2 1) #(3 2 1))"},
        {"(let ((v (vector 5 2 9 1 7 3 8 6 4 0))) (list (err (lambda () (sort! v always))) (sort (vector->list v) <)))",
         "((misc-error #f \"buggy less predicate used when sorting\" ()) (0 1 2 3 4 5 6 7 8 9))"},
        {"(define (rs v s e) (restricted-vector-sort! v < s e) v) "
         "(list (rs (vector 3 1 2) 0 3) (rs (vector 3 1 2) 1 1) (rs (vector 3 1 2) 2 1) (rs (vector 3 2 1) 1.0 3) "
         "(rs (vector 0 0 0 0 0 9 1) 5 7))",
         "(#(1 2 3) #(3 1 2) #(3 1 2) #(3 1 2) #(0 0 0 0 0 1 9))"},
        {"(map (lambda (t) (err t)) (list (lambda () (rs (vector 1) 0 2)) (lambda () (rs (vector 1) -1 1)) "
         "(lambda () (rs (vector 1) 1.5 1)) (lambda () (rs (vector 1) (expt 2 62) 1)) (lambda () (rs '(1) 0 1))))",
         "((out-of-range \"restricted-vector-sort!\" \"endpos ~s out of range of ~s\" (2 #(1))) "
         "(out-of-range \"restricted-vector-sort!\" \"startpos ~s out of range of ~s\" (-1 #(1))) "
         "(wrong-type-arg \"restricted-vector-sort!\" \"Wrong type argument in position ~A (expecting ~A): ~S\" (3 \"exact integer\" 1.5)) "
         "(wrong-type-arg \"restricted-vector-sort!\" \"Wrong type argument in position ~A (expecting ~A): ~S\" (3 \"exact integer\" 4611686018427387904)) "
         "(wrong-type-arg #f \"Wrong type (expecting ~A): ~S\" (\"array\" (1))))"},
        {"(let* ((a (list 1 3 5)) (m (merge a '(2 4) <))) (list m (eq? (list-tail m 4) (list-tail a 2))))", "((1 2 3 4 5) #t)"},
        {"(list (merge '((1 . a)) '((1 . b)) car<) (merge '() 'x <) (let ((a '(1))) (eq? (merge a '() <) a)) (merge! (list 1 3) (list 2) <))",
         "(((1 . a) (1 . b)) x #t (1 2 3))"},
        {"(list (sorted? '() <) (sorted? #() <) (sorted? '(1 2 2 3) <) (sorted? '(1 1) <=) (err (lambda () (sorted? '(1 . 2) <))))",
         "(#t #t #t #f (out-of-range \"sorted?\" \"Argument ~A out of range: ~S\" (1 (1 . 2))))"},
    };
    EXPECT_CASES(cases);
}

TEST(Lists, FoldingAndZippingExamples) {
    std::vector<Case> cases = {
        {ERR_HELPERS, "ok"},
        {"(define circ (list 1)) (set-cdr! circ circ) (define circ2 (list 2)) (set-cdr! circ2 circ2) "
         "(list (fold cons '() '(1 2 3)) (fold cons* '() '(a b c) '(1 2 3)))",
         "((3 2 1) (c 3 b 2 a 1))"},
        {"(let ((a (err (lambda () (fold + 0 circ)))) (b (err (lambda () (fold + 0 circ circ2))))) "
         "(list (list-head a 3) (car (cadddr a)) (eq? (cadr (cadddr a)) circ) (list-head b 3) (equal? (car (cadddr b)) (list circ circ2))))",
         "((wrong-type-arg \"fold\" \"Wrong type argument in position ~A: ~S\") 3 #t "
         "(wrong-type-arg \"fold\" \"Args do not contain a proper (finite) list: ~S\") #t)"},
        {"(list (list-head (err (lambda () (append-reverse circ '()))) 3) "
         "(let ((l (list 1 2 3))) (map (lambda (x y) (set-cdr! (cdr l) '()) (+ x y)) l '(10 20 30))) "
         "(let ((l (list 1 2 3))) (fold (lambda (x y acc) (set-cdr! (cdr l) '()) (+ x y acc)) 0 l '(10 20 30))))",
         "((wrong-type-arg \"append-reverse\" \"Wrong type argument in position ~A: ~S\") (11 22) 33)"},
        {"(err (lambda () (fold cons* '() '(a . b) '(1 2))))",
         "(wrong-type-arg \"fold\" \"Wrong type argument in position ~A: ~S\" (3 (a . b)))"},
        {"(list (fold-right cons '() '(1 2 3)) (fold-right cons* '() '(1 2 3) '(a b)) (err (lambda () (fold-right cons '() '(1 . 2)))))",
         "((1 2 3) (2 a 3 b) (wrong-type-arg \"fold-right\" \"Wrong type argument in position ~A (expecting ~A): ~S\" (3 \"list\" (1 . 2))))"},
        {"(list (pair-fold cons '() '(1 2 3)) (pair-fold-right cons '() '(1 2 3)))", "(((3) (2 3) (1 2 3)) ((1 2 3) (2 3) (3)))"},
        {"(list (reduce + 0 '()) (reduce - 0 '(1 2 3 4)) (reduce-right - 0 '(1 2 3 4)) (err (lambda () (reduce + 0 '(1 . 2)))) "
         "(err (lambda () (reduce + 0 5))))",
         "(0 2 -2 (wrong-type-arg \"fold\" \"Wrong type argument in position ~A: ~S\" (3 2)) "
         "(wrong-type-arg \"reduce\" \"Wrong type argument in position ~A: ~S\" (3 5)))"},
        {"(define trace '()) (define (note tag f) (lambda (x) (set! trace (cons tag trace)) (f x))) "
         "(list (unfold (note 'p (lambda (x) (> x 3))) (note 'f (lambda (x) (* x x))) (note 'g (lambda (x) (+ x 1))) 1) "
         "(list-head (reverse trace) 4) (unfold (lambda (x) (> x 3)) (lambda (x) (* x x)) (lambda (x) (+ x 1)) 1 (lambda (x) (list 'end x))))",
         "((1 4 9) (p g f p) (1 4 9 end 4))"},
        {"(list (append-map list '(1 2) '(a b)) (append-map (lambda (x) x) '((1) 2)) (err (lambda () (append-map (lambda (x) x) '(2 (1))))))",
         "((1 a 2 b) (1 . 2) (wrong-type-arg \"append\" \"Wrong type argument in position ~A: ~S\" (1 2)))"},
        {"(let ((seen '())) (list (err (lambda () (pair-for-each (lambda (p) (set! seen (cons p seen))) '(1 . 2)))) (reverse seen)))",
         "((wrong-type-arg \"pair-for-each\" \"Wrong type argument in position ~A: ~S\" (2 2)) ((1 . 2) 2))"},
        {"(list (concatenate '()) (concatenate '(5)) (concatenate '((1) (2 3) ())) (append-reverse '(3 2 1) '(4 5)))",
         "(() 5 (1 2 3) (1 2 3 4 5))"},
        {"(let ((l (cons 1 2))) (list (err (lambda () (append-reverse! l '()))) l))",
         "((wrong-type-arg \"append-reverse!\" \"Wrong type argument in position ~A: ~S\" (1 (1 . 2))) (1 . 2))"},
        {"(list (zip '(1 2 3) '(a b)) (err (lambda () (zip '(1 . 2)))))",
         "(((1 a) (2 b)) (wrong-type-arg \"zip\" \"Wrong type argument in position ~A: ~S\" (1 2)))"},
        {"(list (vals (lambda () (unzip2 '((1 a) (2 b))))) (vals (lambda () (unzip3 '()))) (err (lambda () (unzip2 '((1))))))",
         "(((1 2) (a b)) (() () ()) (wrong-type-arg \"unzip2\" \"Wrong type argument in position ~A: ~S\" (1 ())))"},
    };
    EXPECT_CASES_USING("(srfi srfi-1)", cases);
}

TEST(Lists, CombinatorExamples) {
    std::vector<Case> cases = {
        {ERR_HELPERS, "ok"},
        {"(list (->bool '()) (and=> #f 5) (err (lambda () (and=> 1 5))))", "(#t #f (wrong-type-arg #f \"Wrong type to apply: ~S\" (5)))"},
        {"(list ((const 7) 1 2 3) ((negate odd?) 2) (compose 5) ((compose list +) 1 2) ((compose list values) 1 2))",
         "(7 #t 5 (3) (1 2))"},
        {"(list (symbol #\\a #\\b) (eq? (symbol #\\a #\\b) 'ab) (symbol->string (symbol)) (err (lambda () (symbol #\\a \"b\"))))",
         "(ab #t \"\" (wrong-type-arg \"symbol\" \"Wrong type argument in position ~A (expecting ~A): ~S\" (2 \"character\" \"b\")))"},
        {"(list (self-evaluating? '()) (self-evaluating? 'a) (self-evaluating? \"a\") (self-evaluating? 1) (self-evaluating? #:k) "
         "(self-evaluating? (current-output-port)))",
         "(#f #f #t #t #t #f)"},
        {"(let ((a (nan)) (b (inf))) (list (nan? a) (> b 1e308) (eq? (nan) (nan)) (eq? (inf) (inf))))", "(#t #t #f #f)"},
    };
    EXPECT_CASES(cases);
}

} // namespace
} // namespace kestrun_scheme
