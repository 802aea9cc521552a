// Printed forms and arithmetic of the interpretation objects, and the
// errors bad input gives.

#include <gtest/gtest.h>

#include "engraver/midi/audio.hpp"
#include "interp_support.hpp"

namespace {

using kestrun::interp_test::on_interp;
using kestrun::interp_test::run;
using kestrun::midi::audio::AudioSpanDynamic;
using kestrun::moment::Moment;
using kestrun::rational::Rational;

TEST(KestrunInterpObjects, PrintedFormsAndMomentText) {
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"(define g (vd:make-global-context midi)) (vd:make-global-translator g)",
         "#<Translator_group Translator_group() >"},
        {"(vd:make-duration 2 1)", "#<Duration 4. >"},
        {"(vd:make-duration -1 0 2/3)", "#<Duration log = -1*2/3 >"},
        {"(equal? (vd:make-duration 2 0 2/4) (vd:make-duration 2 0 1/2))", "#t"},
        {"(equal? (vd:make-duration 2 0) (vd:make-duration 2 1))", "#f"},
        {"midi", "#< Output_def>"},
        {"(mom 3/4 -1/16)", "#<Mom 3/4G-1/16>"},
        {"(mom 3/4)", "#<Mom 3/4>"},
        {"(vd:context-current-moment g)", "#<Mom -infinity>"},
        {"(car (vd:get-all-translators))", "#<Translator_creator Timing_translator>"},
        {"(vd:make-dispatcher)", "#<Dispatcher ()>"},
        {"(vd:make-grob-properties '())", "#<Grob_properties>"},
        {"(vd:format-output g)", "()"},
    };
    EXPECT_INTERP_CASES(cases);
}

TEST(KestrunInterpObjects, TicksAndDynamicSpans) {
    auto out = kestrun_scheme::run([] {
        std::vector<std::string> r;
        auto ticks = [](Rational main, Rational grace) {
            return std::to_string(kestrun::midi::audio::moment_to_ticks(Moment(main, grace)));
        };
        r.push_back(ticks(Rational(1, 4), Rational()) + " " + ticks(Rational(3, 4), Rational()) + " " +
                    ticks(Rational(1, 4), Rational(-1, 8)) + " " + ticks(Rational(), Rational(-1, 16)) + " " +
                    ticks(Rational::infinity(1), Rational()) + " " + ticks(Rational::infinity(-1), Rational()));
        AudioSpanDynamic span(Moment(), 0);
        span.set_volume(0.4, 0.8);
        span.set_end_moment(Moment(Rational(1)));
        r.push_back(std::to_string(span.get_volume(Moment(Rational(1, 2)))) + " " +
                    std::to_string(span.get_volume(Moment())));
        std::string at_end = kestrun::engine_test::stderr_of([&] { r.push_back(std::to_string(span.get_volume(Moment(Rational(1))))); });
        r.push_back(at_end);
        AudioSpanDynamic bad(Moment(Rational(1)), 0);
        r.push_back(kestrun::engine_test::stderr_of([&] {
            bad.set_volume(-1, 0.5);
            bad.set_end_moment(Moment(Rational(1, 2)));
        }));
        r.push_back(std::to_string(bad.start_volume) + " " + std::to_string(bad.gain) + " " +
                    std::to_string(bad.duration));
        using kestrun::midi::audio::AudioText;
        using kestrun::midi::audio::AudioTextType;
        r.push_back(AudioText::from_markup(AudioTextType::Lyric, kestrun_scheme::value::Value::str("la"))->text_string +
                    "|" + AudioText::from_markup(AudioTextType::Lyric, kestrun_scheme::value::Value::integer(5))->text_string);
        return r;
    });
    EXPECT_EQ(out[0], "384 1152 340 -21 2147483647 -2147483648");
    EXPECT_EQ(out[1], "0.600000 0.400000");
    EXPECT_EQ(out[2], "0.800000");
    EXPECT_EQ(out[3], "programming error: asked to compute volume at +1.000000 for dynamic span of duration 1.000000 "
                      "starting at 0\ncontinuing, cross fingers\n");
    EXPECT_EQ(out[4], "programming error: invalid start volume: -1.000000\ncontinuing, cross fingers\n"
                      "programming error: end moment (1/2) < start moment (1)\ncontinuing, cross fingers\n");
    EXPECT_EQ(out[5], "0.708661 -0.208661 0.000000");
    EXPECT_EQ(out[6], "la|");
}

TEST(KestrunInterpObjects, BadInput) {
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"(define g (vd:make-global-context midi)) (vd:context-mod-apply! g (vd:make-context-mod '(5)))",
         "ERROR wrong-type-arg: In procedure car: Wrong type argument in position 1: 5"},
        {"(vd:run-translator (typed 'Odd '() (cons 'iterator-ctor (lambda () 5))) midi)",
         "ERROR wrong-type-arg: In procedure vd:create-iterator: Wrong type argument in position 0 (expecting "
         "Music_iterator): 5"},
        {"(vd:context-property g 'foo #:nope 1)",
         "ERROR keyword-argument-error: Unrecognized keyword: #:nope"},
        {"(vd:context-property g 'foo 1 2)",
         "ERROR keyword-argument-error: Invalid keyword: 2"},
        {"(vd:context-property g 'foo #:default)",
         "ERROR keyword-argument-error: Keyword argument has no value: #:default"},
        {"(vd:context-set-property! g 'foo '()) (vd:context-property g 'foo #:default 5)", "()"},
        {"(vd:context-unset-property g 'foo) (vd:context-property g 'foo #:default 5)", "5"},
        {"(vd:context-property g 'foo 6)", "6"},
        {"(vd:context-set-property! g 'foo 2) (vd:context-property g 'foo 6 #:search-ancestors? #f)", "2"},
        {"(set! (vd:context-property g 'bar) 3) (vd:context-property g 'bar)", "3"},
        {"(vd:context-find 5 'Staff)", "ERROR wrong-type-arg: In procedure vd:context-find: Wrong type argument in "
                                       "position 1 (expecting Context): 5"},
        {"(vd:format-output (vd:run-translator (note 1/4) midi)) (vd:format-output 5)",
         "ERROR wrong-type-arg: In procedure vd:format-output: Wrong type argument in position 1 (expecting "
         "Global_context): 5"},
        {"(vd:run-translator 5 midi)", "ERROR wrong-type-arg: In procedure vd:run-translator: Wrong type argument "
                                       "in position 1 (expecting Music): 5"},
        // Deep nesting gives an error, not a crash.
        {"(define (wrap m) (typed 'Wrapper '() (cons 'element m) (cons 'length (mom 1/4)) "
         "(cons 'iterator-ctor vd:music-wrapper-iterator::constructor)))"
         "(vd:run-translator (let loop ((i 0) (m (note 1/4))) (if (= i 200000) m (loop (+ i 1) (wrap m)))) midi)",
         "ERROR stack-overflow: Stack overflow"},
    };
    EXPECT_INTERP_CASES(cases);
}

} // namespace
