// Arrays: construction, printing, shared storage and traversal.

#include <gtest/gtest.h>

#include "scheme_support.hpp"

namespace kestrun_scheme {
namespace {

using scheme_test::Case;

TEST(Arrays, RankTwoWithSharedArraysAndMapping) {
    std::vector<Case> cases = {
        {"(define a (list->array 2 '((1 2 3) (4 5 6)))) a", "#2((1 2 3) (4 5 6))"},
        {"(list (array-ref a 1 2) (array-dimensions a) (array-shape a) (array-rank a) (array-length a) (array->list a))",
         "(6 (2 3) ((0 1) (0 2)) 2 2 ((1 2 3) (4 5 6)))"},
        {"(list (transpose-array a 1 0) (make-shared-array a (lambda (i) (list i i)) 2) (array-cell-ref a 1))",
         "(#2((1 4) (2 5) (3 6)) #1(1 5) #1(4 5 6))"},
        {"(define b (make-array 0 2 3)) (array-map! b + a a) b", "#2((2 4 6) (8 10 12))"},
        {"(array-index-map! b (lambda (i j) (* i j))) b", "#2((0 0 0) (0 1 2))"},
        {"(define row (make-shared-array a (lambda (j) (list 1 j)) 3)) (array-set! row 'x 0) (list (array-ref a 1 0) row)",
         "(x #1(x 5 6))"},
        {"(let ((acc '())) (array-for-each (lambda (x y) (set! acc (cons (list x y) acc))) (transpose-array a 1 0) b) (length acc))",
         "ERROR misc-error: In procedure array-for-each: array shape mismatch: #2((1 x) (2 5) (3 6))"},
        {"(let ((acc '())) (array-for-each (lambda (x) (set! acc (cons x acc))) a) (reverse acc))", "(1 2 3 x 5 6)"},
        {"(list (equal? (array-copy a) a) (equal? (transpose-array a 1 0) a) (array-in-bounds? a 1 2) (array-in-bounds? a 2 0))",
         "(#t #f #t #f)"},
        {"(let ((c (make-array 'z '(1 2) 2))) (list c (array-ref c 2 1) (array-dimensions c)))",
         "(#2@1@0((z z) (z z)) z ((1 2) 2))"},
        {"(let ((t (make-typed-array 'f64 0 2))) (array-fill! t 1/2) (list t (make-typed-array 'u8 7 2) (list->array 1 '(1 2))))",
         "(#f64(0.5 0.5) #u8(7 7) #(1 2))"},
        {"(list (array-rank \"abc\") (array-type \"abc\") (array-ref \"h\u00e9llo\" 1) (array? 5) (array-type (make-typed-array 's16 0 1)))",
         "(1 a #\\\u00e9 #f s16)"},
        {"(array-copy! a (make-array 0 3))", "ERROR misc-error: In procedure array-copy!: array shape mismatch: #2((1 2 3) (x 5 6))"},
    };
    EXPECT_CASES_USING("(kscheme arrays)", cases);
}

TEST(Arrays, Errors) {
    std::vector<Case> cases = {
        {"(define a (list->array 2 '((1 2) (3 4)))) 'ok", "ok"},
        {"(array-ref a 2 0)", "ERROR out-of-range: Value out of range 0 to 1: 2"},
        {"(array-ref a 0)", "ERROR misc-error: wrong number of indices, expecting 2"},
        {"(array-ref a 0 'x)", "ERROR wrong-type-arg: Wrong type argument in position 1 (expecting exact integer): x"},
        {"(array-rank 5)", "ERROR wrong-type-arg: Wrong type argument in position 1 (expecting array): 5"},
        {"(make-typed-array 'u8 256 2)", "ERROR out-of-range: In procedure make-typed-array: Argument 2 out of range: 256"},
        {"(make-typed-array 'q 0 2)",
         "ERROR wrong-type-arg: In procedure make-generalized-vector: Wrong type argument in position 1 (expecting array type): q"},
        {"(make-array 0 -1)", "ERROR misc-error: negative array dimension -1"},
        {"(list->array 2 '((1 2) (3)))", "ERROR misc-error: too few elements for array dimension 1, need 2"},
        {"(list->array 1 '(1 2 . 3))", "ERROR wrong-type-arg: In procedure length: Wrong type argument in position 1: (1 2 . 3)"},
        {"(make-array 0 (expt 2 30) (expt 2 30))", "ERROR misc-error: array too large"},
        {"(make-shared-array a (lambda (i) (list i 5)) 2)", "ERROR misc-error: In procedure make-shared-array: mapping out of range"},
        {"(array-cell-ref a 0 0 0)", "ERROR misc-error: In procedure array-cell-ref: too many indices (0 0 0) for rank 2"},
        {"(list (transpose-array a 0 0) (transpose-array (list->array 2 (quote ((1 2) (3 4)))) 0 0))", "(#1(1 4) #1(1 4))"},
        {"(transpose-array a 1 1)", "ERROR misc-error: In procedure transpose-array: bad argument list"},
        {"(let ((bv (make-typed-array 'vu8 1 3))) (list (array-type #vu8(1 2)) (array-ref #vu8(7 8) 1) bv))", "(vu8 8 #vu8(1 1 1))"},
    };
    EXPECT_CASES(cases);
}

} // namespace
} // namespace kestrun_scheme
