// Durations: lengths, written values from lengths, text, and the duration
// primitives.

#include <gtest/gtest.h>

#include "engine_support.hpp"
#include "engraver/duration.hpp"

using kestrun::duration::Duration;
using kestrun::rational::Rational;
using kestrun_scheme::scheme_test::Case;
using kestrun::engine_test::OVERFLOW_OUTCOME;

TEST(KestrunDuration, LengthsAndText) {
    struct Row {
        Duration d;
        const char* length;
        const char* text;
    };
    const Row rows[] = {
        {Duration(2, 1), "3/8", "4."},
        {Duration(3, 0, Rational(2, 3)), "1/12", "8*2/3"},
        {Duration(1, 2), "7/8", "2.."},
        {Duration(-1, 0), "2", "log = -1"},
        {Duration(-3, 1), "12", "log = -3."},
        {Duration(2, -1), "1/4", "4"}, // dots below 1 add nothing
        {Duration(0, 0, Rational::infinity(1)), "infinity", "1*infinity"},
        {Duration(62, 1), "3/9223372036854775808", "4611686018427387904."},
        {Duration(64, 0), "nan", "log = 64"},      // 2^64 does not fit
        {Duration(2, 100), "nan", "4.{100}"},
        {Duration(2, 2000000000), "nan", "4.{2000000000}"},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(r.d.length().to_string(), r.length) << r.text;
        EXPECT_EQ(r.d.to_string(), r.text);
    }
    EXPECT_EQ(Duration(2, 64).to_string(), "4" + std::string(64, '.'));
    EXPECT_EQ(Duration(3, 0, Rational(2, 4)), Duration(3, 0, Rational(1, 2)));
    EXPECT_FALSE(Duration(3, 1) == Duration(3, 0));
    std::string printed;
    Duration(2, 1).print(printed);
    EXPECT_EQ(printed, "#<Duration 4. >");
}

TEST(KestrunDuration, WrittenValuesFromLengths) {
    struct Row {
        Rational r;
        const char* plain;
        const char* scaled;
    };
    const Row rows[] = {
        {Rational(3, 16), "8.", "8."},
        {Rational(7, 8), "2..", "2.."},
        {Rational(5, 16), "4", "4*5/4"},
        {Rational(1, 3), "4", "4*4/3"},
        {Rational(3), "log = -1.", "log = -1."},
        {Rational(1, 128), "64*1/2", "64*1/2"},
        {Rational(-3, 8), "4.*-1", "4.*-1"},
        {Rational(0), "1*0", "1*0"},
        {Rational::infinity(-1), "1*-infinity", "1*-infinity"},
        {Rational(INT64_MAX), "log = -62....", "log = -62...."},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(Duration::from_rational(r.r, false).to_string().substr(0, std::string(r.plain).size()), r.plain)
            << r.r.to_string();
        EXPECT_EQ(Duration::from_rational(r.r, true).to_string().substr(0, std::string(r.scaled).size()), r.scaled)
            << r.r.to_string();
        EXPECT_EQ(Duration::from_rational(r.r, true).length(), r.r) << r.r.to_string();
    }
    EXPECT_EQ(Duration::from_rational(Rational(INT64_MAX), false).dots, 62);
}

TEST(KestrunDuration, Primitives) {
    const std::vector<Case> cases = {
        {"(map vd:duration->string (map vd:number->duration '(1/128 5/16 0 7/8)))", "(\"64*1/2\" \"4*5/4\" \"1*0\" \"2..\")"},
        {"(list (vd:make-duration -1) (vd:duration->moment (vd:make-duration 2 -1)))",
         "(#<Duration log = -1 > #<Mom 1/4>)"},
        {"(vd:make-duration 3 0 2 3)", "#<Duration 8*2/3 >"},
        {"(vd:make-duration 2.0 1.0)", "#<Duration 4. >"},
        {"(vd:make-duration 3 0 +inf.0)", "#<Duration 8*infinity >"},
        {"(vd:make-duration (+ (expt 2 32) 2))", "#<Duration 4 >"}, // the low 32 bits
        {"(vd:make-duration 3 0 1 0)", OVERFLOW_OUTCOME}, // the division of num by den
        {"(vd:make-duration 1/2)", "ERROR wrong-type-arg: In procedure vd:make-duration: Wrong type argument in "
                                   "position 1 (expecting integer): 1/2"},
        {"(vd:make-duration 2 0 0.5)", "ERROR wrong-type-arg: In procedure vd:make-duration: Wrong type argument in "
                                       "position 3 (expecting rational): 0.5"},
        {"(list (vd:duration-log (vd:make-duration 3 2)) (vd:duration-dot-count (vd:make-duration 3 2)) "
         "(vd:duration->number (vd:make-duration 3 2)) (vd:duration-factor (vd:make-duration 3 2)) "
         "(vd:duration-factor (vd:make-duration 3 0 -2 6)) (vd:duration-scale (vd:make-duration 3 0 -2 6)))",
         "(3 2 7/32 (1 . 1) (-1 . 3) -1/3)"},
        {"(vd:duration-compress (vd:make-duration 2 0 2 3) 3/4)", "#<Duration 4*1/2 >"},
        {"(vd:duration->number (vd:make-duration 2 70))", OVERFLOW_OUTCOME},
        {"(list (vd:intlog2 1) (vd:intlog2 1024) (vd:intlog2 1023.0))", "(0 10 9)"},
        {"(vd:intlog2 0)", "ERROR misc-error: In procedure vd:intlog2: intlog2 with negative argument: 0"},
        {"(vd:intlog2 5/2)", "ERROR misc-error: In procedure vd:intlog2: intlog2 with negative argument: 0"},
        {"(vd:intlog2 -7)", "ERROR misc-error: In procedure vd:intlog2: intlog2 with negative argument: -7"},
        {"(vd:intlog2 'x)", "ERROR wrong-type-arg: In procedure vd:intlog2: Wrong type argument in position 1 "
                            "(expecting number): x"},
        // Equal lengths: neither is less, and they are not equal?.
        {"(let ((half (vd:make-duration 1)) (long-quarter (vd:make-duration 2 0 2))) "
         "(list (vd:duration<? half long-quarter) (vd:duration::less? long-quarter half) (equal? half long-quarter) "
         "(equal? half (vd:make-duration 1)) (vd:duration<? (vd:make-duration 2) half)))",
         "(#f #f #f #t #t)"},
        {"(vd:duration<? 1 (vd:make-duration 1))", "ERROR wrong-type-arg: In procedure vd:duration<?: Wrong type "
                                                   "argument in position 1 (expecting Duration): 1"},
        {"(vd:duration::less? (vd:make-duration 1) 2)", "ERROR wrong-type-arg: In procedure vd:duration::less?: Wrong "
                                                        "type argument in position 2 (expecting Duration): 2"},
        {"(vd:number->duration 0.25)", "ERROR wrong-type-arg: In procedure vd:number->duration: Wrong type argument "
                                       "in position 1 (expecting rational): 0.25"},
        {"(list (vd:duration? (vd:make-duration 0)) (vd:duration? 0))", "(#t #f)"},
    };
    EXPECT_ENGINE_CASES(cases);
}
