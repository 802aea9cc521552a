// A whole run with the music and context properties of the Scheme library
// in the data tree.

#include <gtest/gtest.h>

#include "interp_support.hpp"

namespace {

TEST(KestrunInterpretationLibrary, LibraryMusicRunsWithoutComplaint) {
    auto out = kestrun::engine_test::on_library([] {
        kestrun::warn::set_loglevel(kestrun::warn::LOGLEVEL_WARN);
        kestrun_scheme::eval::eval_str(kestrun::interp_test::USER_FIXTURE);
        kestrun::interp_test::make_midi_def();
        return kestrun::interp_test::run(
            "(define make-music (module-ref (resolve-module '(vd)) 'make-music))"
            "(define (n log) (make-music 'NoteEvent 'duration (vd:make-duration log)))"
            "(vd:run-translator (make-music 'SequentialMusic 'elements (list (n 2) (make-music 'GraceMusic "
            "  'element (n 3)) (make-music 'EventChord 'elements (list (n 1) (n 1))) (make-music 'SkipEvent "
            "  'duration (vd:make-duration 0)))) midi)"
            "(list (map car (clock-in-order)) (length (filter (lambda (e) (equal? (list-head e 2) '(voice note))) "
            "  (heard-in-order))))");
    });
    EXPECT_EQ(out, "((#<Mom 0> #<Mom 1/4G-1/8> #<Mom 1/4> #<Mom 3/4> #<Mom 1> #<Mom 7/4>) 4)");
}

} // namespace
