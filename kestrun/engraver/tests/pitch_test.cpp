// Pitches and scales through their primitives.

#include <gtest/gtest.h>

#include "engine_support.hpp"
#include "engraver/pitch.hpp"

using kestrun_scheme::scheme_test::Case;

namespace {
// Octave, note name and alteration of a pitch expression, as a list.
std::string parts(const std::string& pitch) {
    return "(let ((p " + pitch + ")) (list (vd:pitch-octave p) (vd:pitch-notename p) (vd:pitch-alteration p)))";
}
} // namespace

TEST(KestrunPitch, ConstructionAndNormalisation) {
    const std::string c1 = parts("(vd:make-pitch 0 -1)"), c2 = parts("(vd:make-pitch 0 9)"),
                      c3 = parts("(vd:make-pitch 1.0 0)"), c4 = parts("(vd:make-pitch 0 2 -1/2)");
    const std::vector<Case> cases = {
        {c1.c_str(), "(-1 6 0)"},
        {c2.c_str(), "(1 2 0)"},
        {c3.c_str(), "(1 0 0)"},
        {c4.c_str(), "(0 2 -1/2)"},
        {"(vd:make-pitch 0 0 0.5)", "ERROR wrong-type-arg: In procedure vd:make-pitch: Wrong type argument in "
                                    "position 3 (expecting rational): 0.5"},
        {"(vd:make-pitch 'a 0)", "ERROR wrong-type-arg: In procedure vd:make-pitch: Wrong type argument in position "
                                 "1 (expecting integer): a"},
        {"(vd:pitch-octave 5)", "ERROR wrong-type-arg: In procedure vd:pitch-octave: Wrong type argument in position "
                                "1 (expecting Pitch): 5"},
        {"(list (vd:make-pitch 0 3 1/2) (vd:make-pitch -1 2 -1/2) (vd:make-pitch -3 6 1) (vd:make-pitch 0 0 1/8))",
         "(#<Pitch fis' > #<Pitch ees > #<Pitch bisis,, > #<Pitch c' >)"},
        {"(vd:pitch-steps (vd:make-pitch 0 -1))", "-1"},
        {"(equal? (vd:make-pitch 1 2 1/2) (vd:make-pitch 1 2 1/2))", "#t"},
    };
    EXPECT_ENGINE_CASES(cases);
}

TEST(KestrunPitch, SemitonesWithQuarterTones) {
    const std::vector<Case> cases = {
        {"(map (lambda (a) (vd:pitch-semitones (vd:make-pitch 0 0 a))) (list 1/4 -1/4 3/4 1/2 -1/2))",
         "(1 0 2 1 -1)"},
        {"(vd:pitch-quartertones (vd:make-pitch 0 0 1/8))", "1"},
        {"(vd:pitch-semitones (vd:make-pitch 0 6 0))", "11"},
        {"(list (vd:pitch-semitones (vd:make-pitch 0 0 +inf.0)) (vd:pitch-semitones (vd:make-pitch 0 0 -inf.0)))",
         "(2147483647 -2147483648)"},
        {"(vd:pitch-tones (vd:make-pitch 1 4 1/2))", "10"},
        {"(vd:pitch-alteration (vd:make-pitch 0 0 +inf.0))", "+inf.0"},
    };
    EXPECT_ENGINE_CASES(cases);
}

TEST(KestrunPitch, TranspositionAndIntervals) {
    const std::string e_up = parts("(vd:pitch-transpose (vd:make-pitch 0 2) (vd:make-pitch 0 1))");
    const std::string b_up = parts("(vd:pitch-transpose (vd:make-pitch 0 6) (vd:make-pitch 0 1))");
    const std::string neg = parts("(vd:pitch-negate (vd:make-pitch 0 1))");
    const std::string self = parts("(let ((p (vd:make-pitch 2 3 1/4))) (vd:pitch-diff p p))");
    const std::string third = parts("(vd:pitch-diff (vd:make-pitch 0 2 -1/2) (vd:make-pitch 0 0))");
    const std::string second = parts("(vd:pitch-diff (vd:make-pitch 1 0) (vd:make-pitch 0 6))");
    const std::string steps = parts("(vd:pitch-transpose (vd:make-pitch 0 0) (vd:make-pitch 0 9))");
    const std::vector<Case> cases = {
        {e_up.c_str(), "(0 3 1/2)"},     // e up a step is f sharp
        {b_up.c_str(), "(1 0 1/2)"},     // b up a step is the c sharp above
        {neg.c_str(), "(-1 6 -1/2)"},    // minus d is the b flat below
        {self.c_str(), "(0 0 0)"},
        {third.c_str(), "(0 2 -1/2)"},   // c to e flat: a minor third
        {second.c_str(), "(0 1 -1/2)"},  // b to the c above: a minor second
        {steps.c_str(), "(1 2 0)"},      // transposition by steps wraps into the octave
        {"(list (vd:pitch<? (vd:make-pitch 0 1) (vd:make-pitch 0 1 1/2)) (vd:pitch<? (vd:make-pitch 1 0) "
         "(vd:make-pitch 0 6)))",
         "(#t #f)"},
    };
    EXPECT_ENGINE_CASES(cases);
}

TEST(KestrunPitch, ScalesInForce) {
    const std::string five = parts("(vd:make-pitch 0 7)");
    const std::vector<Case> cases = {
        {"(begin (define seven (vd:make-pitch 0 7)) #t)", "#t"},
        {"(begin (module-define! (resolve-module '(vd)) 'default-global-scale (vd:make-scale #(0 1 2 7/2 9/2))) #t)",
         "#t"},
        {five.c_str(), "(1 2 0)"},
        {"(list (vd:pitch-octave seven) (vd:pitch-notename seven))", "(1 0)"}, // made before: seven steps
        {"(list (vd:pitch<? seven (vd:make-pitch 1 0)) (vd:pitch<? (vd:make-pitch 1 0) seven))", "(#f #f)"},
        {"(vd:make-scale #(0 \"x\"))", "ERROR wrong-type-arg: In procedure vd:make-scale: Wrong type argument in "
                                      "position 1 (expecting vector of rational): #(0 \"x\")"},
        {"(list (vd:note-scale? (vd:make-scale #())) (vd:make-scale #(0)))", "(#t #<Scale>)"},
        // A scale without steps never becomes the scale in force.
        {"(begin (module-define! (resolve-module '(vd)) 'default-global-scale (vd:make-scale #())) #t)", "#t"},
        {"(vd:pitch-notename (vd:make-pitch 0 9))", "2"},
        {"(vd:pitch-steps (vd:make-pitch 1 0))", "7"},
    };
    ::testing::internal::CaptureStderr();
    EXPECT_ENGINE_CASES(cases);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "warning: default-global-scale has no steps; using the built-in scale\n");
}
