// Moments: their order, arithmetic and text, and the moment primitives.

#include <gtest/gtest.h>

#include "engine_support.hpp"
#include "engraver/moment.hpp"

using kestrun::moment::Moment;
using kestrun::rational::Rational;
using kestrun_scheme::scheme_test::Case;
using kestrun::engine_test::OVERFLOW_OUTCOME;

TEST(KestrunMoment, OrderDifferenceAndText) {
    const Moment neg_inf(Rational::infinity(-1));
    const Moment quarter_grace(Rational(1, 4), Rational(-1, 8));
    const Moment quarter(Rational(1, 4));
    const Moment below(Rational(3, 16), Rational(1, 2));
    EXPECT_LT(neg_inf, below);
    EXPECT_LT(below, quarter_grace);
    EXPECT_LT(quarter_grace, quarter);
    EXPECT_EQ(Moment(Rational::infinity(1), Rational(1)), Moment(Rational::raw(5, 3, 2), Rational(1)));
    EXPECT_EQ(Moment(Rational(2, 8)), quarter);
    EXPECT_EQ(&kestrun::moment::min(quarter, Moment(Rational(1, 4))), &quarter); // the first of two equal ones

    Moment d = Moment(Rational(1, 4), Rational(1, 16)) - Moment(Rational(1, 8), Rational(1, 8));
    EXPECT_EQ(d.to_string(), "1/8G-1/16");
    EXPECT_EQ(Moment(Rational(3, 4)).to_string(), "3/4");
    EXPECT_EQ(Moment(Rational(), Rational(-1, 16)).to_string(), "0G-1/16");
    std::string printed;
    Moment(Rational(3, 2), Rational(-1, 8)).print(printed);
    EXPECT_EQ(printed, "#<Mom 3/2G-1/8>");
}

TEST(KestrunMoment, MakingMoments) {
    const std::vector<Case> cases = {
        {"(vd:make-moment 1/4 -1/8)", "#<Mom 1/4G-1/8>"},
        {"(vd:make-moment 3 4)", "#<Mom 3/4>"}, // a positive second number is a denominator
        {"(vd:make-moment 1 0)", "#<Mom 1>"},
        {"(vd:make-moment 1 2 3)", "#<Mom 1/2G3>"},
        {"(vd:make-moment 1 2 -3 4)", "#<Mom 1/2G-3/4>"},
        {"(vd:make-moment +inf.0)", "#<Mom infinity>"},
        {"(vd:make-moment (expt 2 70))", "#<Mom nan>"},
        {"(vd:make-moment 1/4 1/8)", "ERROR wrong-type-arg: In procedure vd:make-moment: Wrong type argument in "
                                     "position 2 (expecting integer): 1/8"},
        {"(vd:make-moment 1/2 2 3)", "ERROR wrong-type-arg: In procedure vd:make-moment: Wrong type argument in "
                                     "position 1 (expecting integer): 1/2"},
        {"(vd:make-moment 1 2 3 1/2)", "ERROR wrong-type-arg: In procedure vd:make-moment: Wrong type argument in "
                                       "position 4 (expecting integer): 1/2"},
        {"(vd:make-moment 0.5)", "ERROR wrong-type-arg: In procedure vd:make-moment: Wrong type argument in position "
                                 "1 (expecting rational): 0.5"},
        {"(vd:make-moment 1 2.0)", "ERROR wrong-type-arg: In procedure vd:make-moment: Wrong type argument in "
                                   "position 2 (expecting rational): 2.0"},
    };
    EXPECT_ENGINE_CASES(cases);
}

TEST(KestrunMoment, ArithmeticAndAccessors) {
    const std::vector<Case> cases = {
        {"(vd:moment-mul (vd:make-moment 1/2 -1/4) (vd:make-moment 3 1 5 1))", "#<Mom 3/2G-3/4>"},
        {"(vd:moment-mul (vd:make-moment 1/4 -1/8) 2)", "#<Mom 1/2G-1/4>"},
        {"(vd:moment-div (vd:make-moment 1/4 -1/8) (vd:make-moment 1/2))", "#<Mom 1/2G-1/4>"},
        {"(vd:moment-div (vd:make-moment 1/4) 0)", "#<Mom infinityGnan>"}, // the zero grace part gives 0/0
        {"(vd:moment-add (vd:make-moment 1/4 -1/8) (vd:make-moment 1/8))", "#<Mom 3/8G-1/8>"},
        {"(vd:moment-sub (vd:make-moment 1/4 -1/8) (vd:make-moment 1/8))", "#<Mom 1/8G-1/8>"},
        // The remainder takes the second moment's main part for both parts.
        {"(vd:moment-mod (vd:make-moment 7/4 -3/4) (vd:make-moment 1 2 5))", "#<Mom 1/4G-1/4>"},
        {"(list (vd:moment-grace (vd:make-moment 0 -1/16)) (vd:moment-grace-numerator (vd:make-moment 0 -1/16)) "
         "(vd:moment-grace-denominator (vd:make-moment 0 -1/16)))",
         "(-1/16 -1 16)"},
        {"(list (vd:moment-main (vd:make-moment 3 4)) (vd:moment-main-numerator (vd:make-moment 3 4)) "
         "(vd:moment-main-denominator (vd:make-moment 3 4)))",
         "(3/4 3 4)"},
        {"(list (vd:moment-main (vd:make-moment +inf.0)) (vd:moment-main-numerator (vd:make-moment -inf.0)))",
         "(+inf.0 -2)"},
        {"(vd:moment-add (vd:make-moment +inf.0) (vd:make-moment -inf.0))", "#<Mom nan>"},
        {"(vd:moment-main (vd:moment-add (vd:make-moment +inf.0) (vd:make-moment -inf.0)))",
         OVERFLOW_OUTCOME},
        {"(vd:moment-grace (vd:make-moment 0 (/ -1 (expt 2 70))))",
         OVERFLOW_OUTCOME},
        {"(list (vd:moment<? (vd:make-moment 1/4 -1/8) (vd:make-moment 1/4)) "
         "(vd:moment<? (vd:make-moment 1/4) (vd:make-moment 1/4 -1/8)))",
         "(#t #f)"},
        {"(list (equal? (vd:make-moment 1/4) (vd:make-moment 2/8)) (equal? (vd:make-moment 1/4) 1/4) "
         "(vd:moment? (vd:make-moment 0)) (vd:moment? 0))",
         "(#t #f #t #f)"},
        {"(vd:moment-add (vd:make-moment 1/4) 1/4)", "ERROR wrong-type-arg: In procedure vd:moment-add: Wrong type "
                                                     "argument in position 2 (expecting Moment): 1/4"},
        {"(vd:moment-mul (vd:make-moment 1/4) 0.5)", "ERROR wrong-type-arg: In procedure vd:moment-mul: Wrong type "
                                                     "argument in position 2 (expecting rational): 0.5"},
        {"(vd:moment<? 1 (vd:make-moment 1))", "ERROR wrong-type-arg: In procedure vd:moment<?: Wrong type "
                                               "argument in position 1 (expecting Moment): 1"},
    };
    EXPECT_ENGINE_CASES(cases);
}
