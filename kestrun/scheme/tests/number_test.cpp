// The numeric tower: contagion, division, exactness, bits, powers and text.

#include <gtest/gtest.h>

#include <cmath>

#include "scheme/number.hpp"
#include "scheme_support.hpp"

namespace kestrun_scheme {
namespace {

using scheme_test::Case;
using value::Value;

// Two values as a list, so the tables can show both.
constexpr const char* VALS = "(define (vals thunk) (call-with-values thunk list)) 'ok";

TEST(NumberTower, ContagionAndCanonicalForms) {
    std::vector<Case> cases = {
        {"(list (+) (*) (+ 5) (- 5) (- 10 1 2) (/ 2) (/ 6 4) (/ 6 -4) (/ 1 3 1/3))", "(0 1 5 -5 7 1/2 3/2 -3/2 1)"},
        {"(list (+ 4611686018427387903 1) (- -4611686018427387904 1) (* 3037000500 3037000500))",
         "(4611686018427387904 -4611686018427387905 9223372037000250000)"},
        {"(list (1+ 4611686018427387903) (- 4611686018427387904 1) (exact-integer? (- 4611686018427387904 1)))",
         "(4611686018427387904 4611686018427387903 #t)"},
        {"(list (+ 1/2 1/2) (+ 1/2 0.5) (* 1.5 0) (- 0 0.0) (- 0.0 0.0) (- 0.0) (+ 1 2.0))",
         "(1 1.0 0.0 -0.0 0.0 -0.0 3.0)"},
        {"(list (+ 1+2i 1-2i) (* +i +i) (/ 1 0+2i) (- 1+2i 1+2i) (real? (- 1+2i 1+2i)))",
         "(2.0+0.0i -1.0+0.0i 0.0-0.5i 0.0+0.0i #f)"},
        {"(list (/ 1 0.0) (/ 0 0.0) (/ -1 0.0))", "(+inf.0 +nan.0 -inf.0)"},
        {"(/ 1.5 0)", "ERROR numerical-overflow: In procedure divide: Numerical overflow"},
        {"(+ 'a)", "ERROR wrong-type-arg: In procedure +: Wrong type argument in position 1: a"},
        {"(+ 1 2 'x)", "ERROR wrong-type-arg: In procedure +: Wrong type argument in position 2: x"},
        {"(* 1 'a)", "ERROR wrong-type-arg: In procedure *: Wrong type argument in position 2: a"},
        {"(1- 'a)", "ERROR wrong-type-arg: In procedure -: Wrong type argument in position 1: a"},
        {"(list (< 1 2 3) (< 1 3 2) (< 1 +nan.0) (>= +nan.0 +nan.0) (< 'a) (= 'a))", "(#t #f #f #f #t #t)"},
        {"(list (= 1 1.0) (= 1/3 0.3333333333333333) (= 0.0 -0.0) (= +nan.0 +nan.0) (= 1 1.0+0.0i) (= 1 2 'x))",
         "(#t #f #t #f #t #f)"},
        {"(< 9007199254740992.0 9007199254740993)", "#t"},
        {"(< 1 2 'a)", "ERROR wrong-type-arg: In procedure <: Wrong type argument in position 2: a"},
        {"(= 'a 1)", "ERROR wrong-type-arg: In procedure =: Wrong type argument in position 1: a"},
        {"(< 1 +i)", "ERROR wrong-type-arg: In procedure <: Wrong type argument in position 2: 0.0+1.0i"},
        {"(list (max 1 2) (max 1 2.0) (max 3 2.0) (min 1 +nan.0) (max -0.0 0.0) (min 0.0 -0.0))",
         "(2 2.0 3.0 +nan.0 0.0 -0.0)"},
        {"(max 'a)", "ERROR wrong-type-arg: In procedure max: Wrong type argument in position 1: a"},
        {"(list (abs -4611686018427387904) (abs -1/2) (abs -0.0) (magnitude 3+4i) (magnitude -5))",
         "(4611686018427387904 1/2 0.0 5.0 5)"},
        {"(abs 1+i)", "ERROR wrong-type-arg: In procedure abs: Wrong type argument in position 1: 1.0+1.0i"},
    };
    EXPECT_CASES(cases);
}

TEST(NumberTower, Predicates) {
    std::vector<Case> cases = {
        {"(map integer? (list 1e300 +inf.0 4.0 -0.0 1/2 (expt 2 70)))", "(#t #f #t #t #f #t)"},
        {"(map rational? (list +nan.0 1.5 1/3 +inf.0 1+i))", "(#f #t #t #f #f)"},
        {"(map real? (list 1 1.5 1/2 1+0i (- 1+2i 1+2i)))", "(#t #t #t #t #f)"},
        {"(list (exact? 1/2) (inexact? 1.0) (exact-integer? 2.0) (nan? 1) (inf? -inf.0) (finite? 1/3))",
         "(#t #t #f #f #t #t)"},
        {"(exact? 'a)", "ERROR wrong-type-arg: In procedure exact?: Wrong type argument in position 1: a"},
        {"(nan? 1+i)", "ERROR wrong-type-arg: In procedure nan?: Wrong type argument in position 1: 1.0+1.0i"},
        {"(list (zero? 0.0+0.0i) (zero? -0.0) (zero? +nan.0) (positive? -0.0) (negative? -1/2) (positive? (expt 2 80)))",
         "(#t #t #f #f #t #t)"},
        {"(positive? (make-rectangular 1 0.0))", "ERROR wrong-type-arg: In procedure positive?: Wrong type argument in position 1: 1.0+0.0i"},
        {"(list (odd? 3.0) (odd? -4.0) (odd? -3) (even? 0) (odd? (+ (expt 2 70) 1)) (even? (expt 2 70)))",
         "(#t #f #t #t #t #t)"},
        {"(odd? 2.5)", "ERROR wrong-type-arg: In procedure odd?: Wrong type argument in position 1: 2.5"},
    };
    EXPECT_CASES(cases);
}

TEST(NumberDivision, FamiliesOnSigns) {
    std::vector<Case> cases = {
        {VALS, "ok"},
        {"(list (vals (lambda () (floor/ 7 -2))) (vals (lambda () (ceiling/ 7 -2))) (vals (lambda () (truncate/ -7 2))))",
         "((-4 -1) (-3 1) (-3 -1))"},
        {"(list (vals (lambda () (round/ 5 2))) (vals (lambda () (round/ 7 2))) (vals (lambda () (centered/ 5 2))))",
         "((2 1) (4 -1) (3 -1))"},
        {"(list (vals (lambda () (centered/ 5 -2))) (vals (lambda () (centered/ 7 -2))))", "((-3 -1) (-4 -1))"},
        {"(list (vals (lambda () (euclidean/ -7 2))) (vals (lambda () (euclidean/ -7 -2))) (vals (lambda () (euclidean/ 7 -2))))",
         "((-4 1) (4 1) (-3 1))"},
        {"(list (modulo -7 2) (remainder -7 2) (modulo 7 -2) (quotient -7 2) (quotient -4611686018427387904 -1))",
         "(1 -1 -1 -3 4611686018427387904)"},
        {"(list (quotient 7 2.0) (modulo -7.0 2) (floor-quotient (expt 10 20) -3) (floor-remainder (expt 10 20) -3))",
         "(3.0 1.0 -33333333333333333334 -2)"},
        {"(list (vals (lambda () (floor/ 7 2.0))) (vals (lambda () (floor/ 7/2 2))) (vals (lambda () (floor/ +inf.0 2))))",
         "((3.0 1.0) (1 3/2) (+inf.0 +nan.0))"},
        {"(quotient 7.5 2)", "ERROR wrong-type-arg: In procedure quotient: Wrong type argument in position 1: 7.5"},
        {"(quotient 1/2 1)", "ERROR wrong-type-arg: In procedure quotient: Wrong type argument in position 1: 1/2"},
        {"(quotient 1 0)", "ERROR numerical-overflow: In procedure truncate-quotient: Numerical overflow"},
        {"(modulo 1 0)", "ERROR numerical-overflow: In procedure floor-remainder: Numerical overflow"},
        {"(floor/ 1 0)", "ERROR numerical-overflow: In procedure floor-divide: Numerical overflow"},
        {"(floor/ 1 0.0)", "ERROR numerical-overflow: In procedure floor/: Numerical overflow"},
        {"(euclidean/ 7 0)", "ERROR numerical-overflow: In procedure floor-divide: Numerical overflow"},
        {"(floor/ 1+2i 3)", "ERROR wrong-type-arg: In procedure floor/: Wrong type argument in position 1: 1.0+2.0i"},
        {"(euclidean-quotient 1 'x)", "ERROR wrong-type-arg: In procedure negative?: Wrong type argument in position 1: x"},
    };
    EXPECT_CASES(cases);
}

TEST(NumberDivision, RoundingAndGcd) {
    std::vector<Case> cases = {
        {"(list (round 2.5) (round 3.5) (round -0.5) (round -1.5) (round 0.49999999999999994) (round 4503599627370495.5))",
         "(2.0 4.0 0.0 -2.0 0.0 4503599627370496.0)"},
        {"(list (round 7/2) (round 5/2) (floor -7/2) (truncate -7/2) (ceiling -7/2) (floor 5))", "(4 2 -4 -3 -3 5)"},
        {"(floor 'x)", "ERROR wrong-type-arg: In procedure floor: Wrong type argument in position 1: x"},
        {"(list (gcd) (lcm) (gcd 0 0) (lcm 0 5) (lcm -4 6) (gcd 4.0 6) (gcd -4) (gcd 2.5) (gcd 12 18 8))",
         "(0 1 0 0 12 2.0 4 2.5 2)"},
        {"(list (gcd -4611686018427387904 0) (gcd (expt 2 80) (expt 6 40)))", "(4611686018427387904 1099511627776)"},
        {"(gcd 2.5 4)", "ERROR wrong-type-arg: In procedure gcd: Wrong type argument in position 1: 2.5"},
    };
    EXPECT_CASES(cases);
}

TEST(NumberExactness, RationalsAndCorrectRounding) {
    std::vector<Case> cases = {
        {"(list (exact 0.1) (inexact 1/3) (inexact->exact 2.5) (inexact->exact -0.0) (exact 1e19))",
         "(3602879701896397/36028797018963968 0.3333333333333333 5/2 0 10000000000000000000)"},
        {"(list (exact->inexact (expt 10 400)) (exact->inexact (/ -1 (expt 10 400))) (exact->inexact (+ (expt 2 64) 2049)))",
         "(+inf.0 -0.0 18446744073709556000.0)"},
        {"(= (exact->inexact (/ (+ (expt 2 1100) 1) (expt 2 100))) (expt 2.0 1000))", "#t"},
        {"(list (exact->inexact (+ (expt 2 53) 1)) (exact->inexact (- (expt 2 1024) 1)) (inexact 2/3))",
         "(9007199254740992.0 +inf.0 0.6666666666666666)"},
        {"(list (numerator 6/4) (denominator 6/4) (denominator 5) (numerator -3/7) (denominator 0.5) (denominator 3.0) (numerator +inf.0))",
         "(3 2 1 -3 2.0 1.0 +inf.0)"},
        {"(= (denominator 0.1) (expt 2.0 55))", "#t"},
        {"(numerator +nan.0)", "ERROR out-of-range: In procedure inexact->exact: Argument 1 out of range: +nan.0"},
        {"(list (rationalize 1/3 1/10) (rationalize 1/3 -1/10) (rationalize -1/3 1/10) (rationalize 1/4 1/4) (rationalize 5 0) (rationalize 5/2 1/2))",
         "(1/3 1/3 -1/3 0 5 2)"},
        {"(list (rationalize .3 1/10) (rationalize 3 +inf.0) (rationalize +inf.0 3) (rationalize +inf.0 +inf.0))",
         "(0.3333333333333333 0.0 +inf.0 +nan.0)"},
        {"(rationalize 'a 1)", "ERROR wrong-type-arg: In procedure rationalize: Wrong type argument in position 1 (expecting real): a"},
        {"(inexact->exact +inf.0)", "ERROR out-of-range: In procedure inexact->exact: Argument 1 out of range: +inf.0"},
        {"(exact 'a)", "ERROR wrong-type-arg: In procedure inexact->exact: Wrong type argument in position 1: a"},
        {"(inexact 'a)", "ERROR wrong-type-arg: In procedure exact->inexact: Wrong type argument in position 1: a"},
    };
    EXPECT_CASES_USING("(scheme base)", cases);
}

TEST(NumberExactness, NativeConversions) {
    run([] {
        using number::to_f64;
        using number::to_i64;
        mpz_class two64 = mpz_class(1) << 64;
        EXPECT_EQ(*to_f64(number::from_mpz(two64 + 2049)), 18446744073709555712.0);
        EXPECT_EQ(*to_f64(number::from_mpz((mpz_class(1) << 1024) - 1)), HUGE_VAL);
        EXPECT_EQ(*to_f64(Value::fixnum((std::int64_t{1} << 53) + 1)), 9007199254740992.0);
        // The smallest subnormal and ties around it.
        mpq_class tiny(mpz_class(3), mpz_class(1) << 1076); // 0.75 of the smallest subnormal
        EXPECT_EQ(number::mpq_to_f64(tiny), std::ldexp(1.0, -1074));
        mpq_class half(mpz_class(1), mpz_class(1) << 1075); // exactly half: ties to even zero
        EXPECT_EQ(number::mpq_to_f64(half), 0.0);
        EXPECT_FALSE(to_f64(number::make_complex(1, 2)));
        EXPECT_EQ(*to_i64(Value::real(7.0)), 7);
        EXPECT_FALSE(to_i64(Value::real(7.5)));
        EXPECT_FALSE(to_i64(Value::real(9e18)));
        EXPECT_EQ(*to_i64(Value::real(8.999999999999999e18)), 8999999999999998976);
        EXPECT_FALSE(to_i64(number::from_mpz(mpz_class(1) << 62)));
        auto parts = number::ratio_parts(number::make_ratio(-4, -6));
        ASSERT_TRUE(parts);
        EXPECT_EQ(parts->first, 2);
        EXPECT_EQ(parts->second, 3);
        EXPECT_EQ(number::make_ratio(4, 2), Value::fixnum(2));
        EXPECT_FALSE(number::ratio_parts(number::from_mpz(mpz_class(1) << 62)));
        EXPECT_EQ(*number::sign(Value::real(-0.0)), 0);
        EXPECT_FALSE(number::sign(Value::real(std::nan(""))));
    });
}

TEST(NumberBits, NegativeNumbersAndShifts) {
    std::vector<Case> cases = {
        {"(list (logand) (logior) (logxor) (logior 1/2) (logior -4 3) (logand (expt 2 70) 255))", "(-1 0 0 1/2 -1 0)"},
        {"(list (logand -1 (expt 2 100)) (logxor -1 (expt 2 64)) (lognot 5) (lognot -1) (lognot (expt 2 64)))",
         "(1267650600228229401496703205376 -18446744073709551617 -6 0 -18446744073709551617)"},
        {"(logand 1 2.0)", "ERROR wrong-type-arg: In procedure logand: Wrong type argument in position 2: 2.0"},
        {"(logand 'x 1 2)", "ERROR wrong-type-arg: In procedure logand: Wrong type argument in position 1: x"},
        {"(lognot 'x)", "ERROR wrong-type-arg: In procedure logxor: Wrong type argument in position 1: x"},
        {"(list (logtest 4 2) (logtest 6 2) (logtest (expt 2 70) (expt 2 70)) (logtest (expt 2 70) 1))", "(#f #t #t #f)"},
        {"(list (logbit? 0 -1) (logbit? 1000 -1) (logbit? 1000 5) (logbit? 2 4) (logbit? 1 -3))", "(#t #t #f #t #f)"},
        {"(logbit? -1 5)", "ERROR out-of-range: Value out of range 0 to< 18446744073709551615: -1"},
        {"(list (logcount 0) (logcount -1) (logcount -256) (logcount 255))", "(0 0 8 8)"},
        {"(map integer-length '(0 -1 255 256 -256 -257))", "(0 0 8 9 8 9)"},
        {"(list (ash 1 100) (ash 5 -1) (ash -5 -1) (ash -1 -100) (ash 7 -3) (ash 0 (expt 2 40)))",
         "(1267650600228229401496703205376 2 -3 -1 0 0)"},
        {"(ash 1 4294967296)", "ERROR numerical-overflow: In procedure ash: Numerical overflow"},
        {"(ash 1 2.0)", "ERROR wrong-type-arg: Wrong type (expecting exact integer): 2.0"},
        {"(ash 1 'x)", "ERROR wrong-type-arg: In procedure <: Wrong type argument in position 1: x"},
        {"(list (round-ash 5 -1) (round-ash 7 -1) (round-ash -5 -1) (round-ash -7 -1) (round-ash 3 -2) (round-ash -1 -2) (round-ash 3 2))",
         "(2 4 -2 -4 1 0 12)"},
        {"(list (bit-extract 13 1 3) (bit-extract 5 2 2) (= (bit-extract -1 0 70) (- (expt 2 70) 1)))", "(2 0 #t)"},
        {"(bit-extract 5 3 1)", "ERROR out-of-range: In procedure bit-extract: Argument 3 out of range: 1"},
        {"(list (modulo-expt 2 10 1000) (modulo-expt 2 -1 7) (modulo-expt -2 3 7) (modulo-expt 2 10 -7) (modulo-expt 5 0 -3) (modulo-expt 7 0 1))",
         "(24 4 6 -5 -2 0)"},
        {"(modulo-expt 2 -1 4)", "ERROR numerical-overflow: In procedure modulo-expt: Numerical overflow"},
        {"(modulo-expt 2 3.0 5)", "ERROR wrong-type-arg: In procedure modulo-expt: Wrong type argument in position 2: 3.0"},
    };
    EXPECT_CASES(cases);
}

TEST(NumberPowers, ExptAndSquareRoots) {
    std::vector<Case> cases = {
        {VALS, "ok"},
        {"(list (expt 2 10) (expt 2 -2) (expt 2/3 2) (expt 2.0 3) (expt 2 3.0) (expt 0 0) (expt 0.0 0) (expt 4 0.5))",
         "(1024 1/4 4/9 8.0 8.0 1 1 2.0)"},
        {"(list (expt 0 -1) (expt 0.0 -1) (expt -1 (expt 10 30)) (integer-expt 'x 0) (expt 1.5 2))",
         "(+nan.0 +nan.0 1 1 2.25)"},
        {"(complex? (expt -8 1/3))", "#t"},
        {"(real? (expt -8 1/3))", "#f"},
        {"(integer-length (expt 2 33554431))", "33554432"},
        {"(expt 2 33554432)", "ERROR numerical-overflow: In procedure integer-expt: Numerical overflow"},
        {"(expt 2 (expt 10 30))", "ERROR numerical-overflow: In procedure integer-expt: Numerical overflow"},
        {"(expt 2 'a)", "ERROR wrong-type-arg: In procedure expt: Wrong type argument in position 2: a"},
        {"(integer-expt 2 2.0)", "ERROR wrong-type-arg: In procedure integer-expt: Wrong type argument in position 2: 2.0"},
        {"(list (sqrt 16) (sqrt 15) (sqrt (expt 2 100)) (exact? (sqrt (+ (expt 2 100) 1))) (sqrt -4) (sqrt 1/4) (sqrt -1/4) (sqrt -0.0))",
         "(4 3.872983346207417 1125899906842624 #f 0.0+2.0i 1/2 0.0+0.5i -0.0)"},
        {"(list (= (sqrt (expt 10 700)) (expt 10 350)) (< 0.999e300 (sqrt (+ (expt 10 600) 1)) 1.001e300) (< 5.77e-201 (sqrt (/ 1 (* 3 (expt 10 400)))) 5.78e-201))",
         "(#t #t #t)"},
        {"(list (vals (lambda () (exact-integer-sqrt 17))) (vals (lambda () (exact-integer-sqrt (expt 10 40)))))",
         "((4 1) (100000000000000000000 0))"},
        {"(exact-integer-sqrt -1)",
         "ERROR wrong-type-arg: In procedure exact-integer-sqrt: Wrong type argument in position 1 (expecting exact non-negative integer): -1"},
        {"(exact-integer-sqrt 4.0)",
         "ERROR wrong-type-arg: In procedure exact-integer-sqrt: Wrong type argument in position 1 (expecting exact non-negative integer): 4.0"},
    };
    EXPECT_CASES(cases);
}

TEST(NumberPowers, TranscendentalOnRealsAndComplex) {
    std::vector<Case> cases = {
        {"(list (sin 0) (tan 0) (cos 0) (exp 0) (sin 0.0) (acos 1) (acosh 1) (atan 0 1) (atan 1))",
         "(0 0 1 1.0 0.0 0 0 0.0 0.7853981633974483)"},
        {"(list (asin 1) (atanh 1) (log 0.0) (log -1) (log 1) (log10 -100) (log10 1000))",
         "(1.5707963267948966 +inf.0 -inf.0 0.0+3.141592653589793i 0.0 2.0+1.3643763538418412i 3.0)"},
        {"(list (log -0.0) (exp 1) (exp +i) (log +i) (sqrt -1.0))",
         "(-inf.0+3.141592653589793i 2.718281828459045 0.5403023058681398+0.8414709848078965i 0.0+1.5707963267948966i 0.0+1.0i)"},
        {"(map complex? (list (asin 2) (acos 2) (acosh 0.5) (atan 1+i) (sin 1+i) (cosh 1+i)))", "(#t #t #t #t #t #t)"},
        {"(map real? (list (asin 2) (acos 2) (acosh 0.5) (atan 1+i)))", "(#f #f #f #f)"},
        {"(list (< 921 (log (expt 10 400)) 922) (< 919 (log (/ (expt 10 400) 3)) 920))", "(#t #t)"},
        {"(log 0)", "ERROR numerical-overflow: In procedure log: Numerical overflow"},
        {"(log10 0)", "ERROR numerical-overflow: In procedure log10: Numerical overflow"},
        {"(sin 'x)", "ERROR wrong-type-arg: In procedure sin: Wrong type argument in position 1: x"},
        {"(atan 1 'x)", "ERROR wrong-type-arg: In procedure atan: Wrong type argument in position 2: x"},
        {"(list (make-rectangular 1 0) (make-rectangular 1.5 0) (make-rectangular 1 0.0) (make-polar 0 1.0) (make-polar 2 0) (make-polar 0.0 +inf.0))",
         "(1 1.5 1.0+0.0i 0 2 0.0+0.0i)"},
        {"(make-rectangular 1 'a)",
         "ERROR wrong-type-arg: In procedure make-rectangular: Wrong type argument in position 2 (expecting real): a"},
        {"(list (real-part 5) (imag-part 55e-1) (imag-part 1+2i) (angle -1) (angle 5) (angle -0.0) (angle +i))",
         "(5 0 2.0 3.141592653589793 0.0 3.141592653589793 1.5707963267948966)"},
    };
    EXPECT_CASES(cases);
}

TEST(NumberSyntax, RadixesExponentsAndSpecials) {
    std::vector<Case> cases = {
        {"(list #x-ff #b101 #o17 #e1.5 #i3/4 #x1/2 1e3 1.5e-3 -0.0 +inf.0 -inf.0)",
         "(-255 5 15 3/2 0.75 1/2 1000.0 0.0015 -0.0 +inf.0 -inf.0)"},
        {"(list (number->string 255 16) (number->string -10 2) (number->string 1/3 3) (number->string 0.5 2) (number->string 1e21) (number->string 123.0))",
         "(\"ff\" \"-1010\" \"1/10\" \"0.1\" \"1.0e21\" \"123.0\")"},
        {"(list (string->number \"10e308\") (string->number \"#e1e20\") (string->number \"ff\" 16) (string->number \"+nan.0\") (string->number \"abc\"))",
         "(+inf.0 100000000000000000000 255 +nan.0 #f)"},
        {"(list 0.1 (+ 0.1 0.2) 1e100 123456789012345680000.0 5e-324)",
         "(0.1 0.30000000000000004 1.0e100 1.2345678901234568e20 5.0e-324)"},
        {"(list (string->number \"1/3\") (string->number \"#i1/3\") (string->number \"1+2i\") (string->number \"1@0\"))",
         "(1/3 0.3333333333333333 1.0+2.0i 1)"},
        {"(number->string 'a)", "ERROR wrong-type-arg: In procedure number->string: Wrong type argument in position 1: a"},
    };
    EXPECT_CASES(cases);
}

} // namespace
} // namespace kestrun_scheme
