// Bytevector primitives: construction, access, multi-byte reads in both byte
// orders, copying, UTF-8 conversion, printing and their errors.

#include <gtest/gtest.h>

#include "scheme_support.hpp"

namespace kestrun_scheme {
namespace {

using scheme_test::Case;

TEST(Bytevectors, Primitives) {
    std::vector<Case> cases = {
        {"(define bv (bytevector 1 2)) (list (bytevector-u16-ref bv 0 'big) (bytevector-u16-ref bv 0 'little) (bytevector-u16-native-ref bv 0))",
         "(258 513 513)"},
        {"(define neg (bytevector 255 254)) (list (bytevector-s16-ref neg 0 'big) (bytevector-s8-ref neg 0) (bytevector-u8-ref neg 0))",
         "(-2 -1 255)"},
        {"(bytevector-s32-ref (bytevector 255 255 255 255) 0 'big)", "-1"},
        {"(bytevector-u32-ref (bytevector 1 2 3 4) 0 'big)", "16909060"},
        {"(bytevector-u32-ref (bytevector 1 2 3 4) 1 'big)",
         "ERROR out-of-range: In procedure bytevector-u32-ref: Argument 2 out of range: 1"},
        {"(list (make-bytevector 3 256) (make-bytevector 3 -1) (make-bytevector 2))", "(#vu8(0 0 0) #vu8(255 255 255) #vu8(0 0))"},
        {"(make-bytevector -1)", "ERROR wrong-type-arg: In procedure make-bytevector: Wrong type argument in position 1: -1"},
        {"(define four (bytevector 1 2 3 4)) (list (bytevector-copy four -5 100) (bytevector-copy four 3 1) (bytevector-copy four 1))",
         "(#vu8(1 2 3 4) #vu8() #vu8(2 3 4))"},
        {"(u8-list->bytevector '(1 2 . 3))", "#vu8(1 2)"},
        {"(u8-list->bytevector '(1 300))", "ERROR wrong-type-arg: In procedure u8-list->bytevector: Wrong type argument in position 1: (1 300)"},
        {"(bytevector 1 256)", "ERROR wrong-type-arg: In procedure bytevector: Wrong type argument in position 2: 256"},
        {"(let ((b (bytevector 0 0))) (bytevector-fill! b 257) b)", "#vu8(1 1)"},
        {"(let ((b (bytevector 0))) (bytevector-u8-set! b 0 7) (bytevector->u8-list b))", "(7)"},
        {"(bytevector-u8-set! (bytevector 0) 0 256)", "ERROR out-of-range: In procedure bytevector-u8-set!: Argument 3 out of range: 256"},
        {"(bytevector-u8-ref (bytevector 0) 1)", "ERROR out-of-range: In procedure bytevector-u8-ref: Argument 2 out of range: 1"},
        {"(bytevector-length 'x)", "ERROR wrong-type-arg: In procedure bytevector-length: Wrong type argument in position 1 (expecting bytevector): x"},
        {"(bytevector-append (bytevector 1) (bytevector) (bytevector 2 3))", "#vu8(1 2 3)"},
        {"(bytevector-append (bytevector 1) 5)", "ERROR wrong-type-arg: In procedure bytevector-append: Wrong type argument in position 2 (expecting bytevector): 5"},
        {"(list (bytevector=? (bytevector 1) (bytevector 1)) (bytevector=? (bytevector 1) (bytevector 1 2)))", "(#t #f)"},
        {"(list (string->utf8 \"\xc3\xa9\") (utf8->string (bytevector 104 105)))", "(#vu8(195 169) \"hi\")"},
        {"(string-length (utf8->string (bytevector 255)))", "1"},
        {"(equal? (utf8->string (bytevector 255)) (utf8->string (bytevector 239 191 189)))", "#t"},
        {"(utf8->string (bytevector 97 192 128 98))", "\"a\xef\xbf\xbd\xef\xbf\xbd" "b\""},
        {"(list (bytevector? (bytevector)) (bytevector? \"s\"))", "(#t #f)"},
        {"(list #u8(1 2) #vu8() (equal? #u8(1 2) (bytevector 1 2)))", "(#u8(1 2) #vu8() #t)"},
    };
    EXPECT_CASES_USING("(rnrs bytevectors) (scheme base)", cases);
}

} // namespace
} // namespace kestrun_scheme
