// Lengths, starts and relative octaves of compound music through the
// callbacks that music descriptions install.

#include <gtest/gtest.h>

#include "engine_support.hpp"

using kestrun_scheme::scheme_test::Case;

namespace {

constexpr const char* NON_MUSIC =
    "programming error: Music sequence should have music elements\ncontinuing, cross fingers\n";

// el: an element of a length and, optionally, a start; call: a callback
// applied to music holding the elements.
void define_sequence_helpers() {
    kestrun_scheme::eval::eval_str(
        "(define (el len . start) (vd:make-music (append (list (cons 'length len)) (if (null? start) '() (list "
        "(cons 'start-callback (lambda (m) (car start))))))))"
        "(define mom vd:make-moment)"
        "(define (call callback . elements) (callback (vd:make-music (list (cons 'elements elements)))))"
        "(define (written octave notename) (vd:make-music (list (cons 'pitch (vd:make-pitch octave notename)))))"
        "(define c1 (vd:make-pitch 0 0))");
}

} // namespace

TEST(KestrunMusicSequence, LengthsAndStarts) {
    const std::string zero_and_report = std::string("#<Mom 0> | ") + NON_MUSIC;
    const std::string sum_and_report = std::string("#<Mom 3/4G-1/16> | ") + NON_MUSIC;
    const std::vector<Case> cases = {
        {"(call vd:music-sequence::maximum-length-callback (el (mom 1/4)) (el (mom 1/2)))", "#<Mom 1/2>"},
        {"(call vd:music-sequence::maximum-length-callback (el (mom +inf.0)) (el (mom 1/2)))", "#<Mom 1/2>"},
        {"(call vd:music-sequence::maximum-length-callback (el (mom +inf.0)))", "#<Mom infinity>"},
        {"(call vd:music-sequence::maximum-length-callback (el (mom +inf.0 -1/8)))", "#<Mom infinityG-1/8>"},
        {"(call vd:music-sequence::maximum-length-callback)", "#<Mom 0>"},
        {"(call vd:music-sequence::maximum-length-callback (el (mom +inf.0)) 5)", zero_and_report.c_str()},
        {"(call vd:music-sequence::cumulative-length-callback (el (mom 1/4 -1/16)) 'x (el (mom 1/2)))",
         sum_and_report.c_str()},
        {"(call vd:music-sequence::minimum-start-callback (el (mom 1) (mom 0 -1/8)) (el (mom 1) (mom 0 -1/16)))",
         "#<Mom 0G-1/8>"},
        {"(call vd:music-sequence::minimum-start-callback (el (mom 1)) (el (mom 2)))", "#<Mom 0>"},
        // The third element is never looked at.
        {"(call vd:music-sequence::first-start-callback (el (mom 0) (mom 0 -1/16)) (el (mom 1/4) (mom 0 -1/8)) 'x)",
         "#<Mom 0G-3/16>"},
        {"(vd:grace-music::start-callback (vd:make-music (list (cons 'element (el (mom 1/8))))))", "#<Mom 0G-1/8>"},
        {"(vd:music-wrapper::length-callback (vd:make-music (list (cons 'element (el (mom 1/8 -1/16))))))",
         "#<Mom 1/8G-1/16>"},
        {"(vd:music-wrapper::length-callback (vd:make-music '((element . 3))))", "#<Mom 0>"},
        {"(vd:music-wrapper::start-callback (vd:make-music (list (cons 'element (el (mom 1) (mom 0 -1/4))))))",
         "#<Mom 0G-1/4>"},
        {"(vd:music-sequence::event-chord-length-callback (vd:make-music (list (cons 'duration (vd:make-duration 2)) "
         "(cons 'elements (list (el (mom 1)))))))",
         "#<Mom 1/4>"},
        {"(call vd:music-sequence::event-chord-length-callback (el (mom 1/8)) (el (mom 3/8)))", "#<Mom 3/8>"},
        {"(vd:lyric-combine-music::length-callback (vd:make-music (list (cons 'elements (list (el (mom 5/4)) "
         "(el (mom 9)))))))",
         "#<Mom 5/4>"},
        {"(vd:lyric-combine-music::length-callback (vd:make-music '()))",
         "ERROR wrong-type-arg: In procedure car: Wrong type argument in position 1: ()"},
        {"(vd:lyric-combine-music::length-callback (vd:make-music '((elements 1))))",
         "ERROR wrong-type-arg: In procedure vd:length-callback: Wrong type argument in position 1 (expecting Music): "
         "1"},
        {"(vd:calculated-sequential-music::length (vd:make-music (list (cons 'elements-callback (lambda (m) (list "
         "(el (mom 1/4)) (el (mom 1/8))))))))",
         "#<Mom 3/8>"},
        {"(vd:calculated-sequential-music::start (vd:make-music (list (cons 'elements-callback (lambda (m) (list "
         "(el (mom 1/4) (mom 0 -1/8))))))))",
         "#<Mom 0G-1/8>"},
        {"(vd:calculated-sequential-music::length (vd:make-music '()))",
         "#<Mom 0> | programming error: calculated sequential music cannot find elements-callback\ncontinuing, cross "
         "fingers\n"},
        {"(call vd:music-sequence::cumulative-length-callback (vd:make-music (list (cons 'length-callback "
         "(lambda (m) (error \"late\"))))))",
         "ERROR misc-error: late"},
        {"(vd:music-sequence::maximum-length-callback 1)", "ERROR wrong-type-arg: In procedure "
                                                           "vd:maximum-length-callback: Wrong type argument in "
                                                           "position 1 (expecting Music): 1"},
        {"(vd:grace-music::start-callback 1)", "ERROR wrong-type-arg: In procedure vd:length-callback: Wrong type "
                                               "argument in position 1 (expecting Music): 1"},
        {"(vd:calculated-sequential-music::start 1)", "ERROR wrong-type-arg: In procedure vd:start: Wrong type "
                                                      "argument in position 1 (expecting Music): 1"},
    };
    EXPECT_ENGINE_CASES_AND_STDERR(cases, define_sequence_helpers);
}

TEST(KestrunMusicSequence, RelativeOctavesAndOctaveChecks) {
    const std::vector<Case> cases = {
        {"(call (lambda (m) (vd:music-sequence::event-chord-relative-callback m c1)) (written -1 2) (written -1 4) "
         "(written -1 0))",
         "#<Pitch e' >"},
        {"(call (lambda (m) (vd:music-sequence::simultaneous-relative-callback m c1)) (written -1 2) 'x (written -1 "
         "4) (written -1 0))",
         "#<Pitch c'' >"},
        {"(call (lambda (m) (vd:music-sequence::event-chord-relative-callback m c1)) 'x)", "#<Pitch c' >"},
        {"(vd:relative-octave-check::relative-callback (written 0 1) c1)", "#<Pitch c' >"},
        {"(vd:relative-octave-check::relative-callback (written 1 1) c1)",
         "#<Pitch c'' > | warning: Failed octave check, got: d'\n"},
        {"(vd:relative-octave-check::relative-callback (vd:make-music '()) (vd:make-pitch 2 3 1/2))",
         "#<Pitch fis''' >"},
        {"(vd:relative-octave-check::relative-callback 1 2)", "ERROR wrong-type-arg: In procedure vd:relative-callback: "
                                                              "Wrong type argument in position 2 (expecting Pitch): 2"},
        {"(vd:relative-octave-check::relative-callback 1 c1)", "ERROR wrong-type-arg: In procedure "
                                                               "vd:relative-callback: Wrong type argument in position "
                                                               "1 (expecting Music): 1"},
        {"(list (vd:relative-octave-music::relative-callback 1 2) (vd:relative-octave-music::no-relative-callback 1 "
         "2))",
         "(2 2)"},
        {"(vd:music-sequence::simultaneous-relative-callback (written 0 0) 'c)",
         "ERROR wrong-type-arg: In procedure vd:simultaneous-relative-callback: Wrong type argument in position 2 "
         "(expecting Pitch): c"},
    };
    EXPECT_ENGINE_CASES_AND_STDERR(cases, define_sequence_helpers);
}
