// The music types and event classes of the Scheme library in the data
// tree, as native code reaches them after the full boot.

#include <gtest/gtest.h>

#include "engine_support.hpp"
#include "engraver/prob.hpp"

namespace prob = kestrun::prob;
using kestrun::engine_test::on_library;
using kestrun::engine_test::outcome_and_stderr;

TEST(KestrunMusicLibrary, MusicTypesAndEventClasses) {
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"(define make-music (module-ref (resolve-module '(vd)) 'make-music))", "#<unspecified>"},
        {"(define vd:make-event-class (module-ref (resolve-module '(vd)) 'vd:make-event-class))", "#<unspecified>"},
        {"(define (n octave notename . dur) (make-music 'NoteEvent 'pitch (vd:make-pitch octave notename) 'duration "
         "(vd:make-duration (if (null? dur) 2 (car dur)))))",
         "#<unspecified>"},
        {"(let ((m (n 0 0))) (list (vd:music-property m 'name) (vd:music-property m 'types) (vd:music-length m) "
         "(vd:music-mutable-properties m)))",
         "(NoteEvent (event note-event rhythmic-event melodic-event) #<Mom 1/4> ((duration . #<Duration 4 >) (pitch . "
         "#<Pitch c' >)))"},
        {"(vd:music-length (make-music 'SequentialMusic 'elements (list (n 0 0) (n 0 1 3))))", "#<Mom 3/8>"},
        {"(vd:music-start (make-music 'SequentialMusic 'elements (list (make-music 'GraceMusic 'element (n 0 2 4)) "
         "(n 0 0))))",
         "#<Mom 0G-1/16>"},
        {"(vd:music-length (make-music 'SimultaneousMusic 'elements (list (n 0 0 1) (n 0 1 3))))", "#<Mom 1/2>"},
        {"(vd:music-length (make-music 'EventChord 'elements (list (n 0 0 1) (n 0 4 1))))", "#<Mom 1/2>"},
        // Relative octaves over a sequence and a chord: after a chord the
        // next note follows the chord's first note.
        {"(let* ((chord (make-music 'EventChord 'elements (list (n -1 2) (n -1 4)))) (seq (make-music "
         "'SequentialMusic 'elements (list (n -1 6) chord (n -1 0))))) (vd:make-music-relative! seq (vd:make-pitch 0 "
         "0)) (map (lambda (m) (vd:music-property m 'pitch)) "
         "(list (car (vd:music-property seq 'elements)) (car (vd:music-property chord 'elements)) (cadr "
         "(vd:music-property chord 'elements)) (caddr (vd:music-property seq 'elements)))))",
         "(#<Pitch b > #<Pitch e' > #<Pitch g' > #<Pitch c' >)"},
        // An octave check moves the pitch that the next note follows.
        {"(let ((seq (make-music 'SequentialMusic 'elements (list (n -1 4) (make-music 'RelativeOctaveCheck 'pitch "
         "(vd:make-pitch 1 4)) (n -1 0))))) (vd:make-music-relative! seq (vd:make-pitch 0 0)))",
         "#<Pitch c''' > | warning: Failed octave check, got: g\n"},
        {"(vd:make-event-class 'note-event)", "(note-event melodic-event rhythmic-event music-event StreamEvent)"},
        {"(vd:make-event-class 'StreamEvent)", "(StreamEvent)"},
        {"(vd:make-event-class 'nonsense)",
         "#f | programming error: Unknown event class nonsense\ncontinuing, cross fingers\n"},
        // With internal type checks on, music properties are checked and
        // stored all the same; stream events are not checked.
        {"(begin (vd:set-option 'check-internal-types #t) (let ((m (make-music 'NoteEvent)) (e "
         "(vd:make-stream-event '(x)))) (vd:music-set-property! m 'bogus 1) (vd:event-set-property! e 'bogus 2) "
         "(vd:set-option 'check-internal-types #f) (list (vd:music-property m 'bogus) (vd:event-property e "
         "'bogus))))",
         "(1 2) | warning: the property 'bogus' does not exist (perhaps a typing error)\n"},
        {"(make-music 'Nonsense)", "ERROR misc-error: In procedure make-music: Unknown music type: Nonsense"},
        {"(make-music 'NoteEvent 'pitch)", "ERROR misc-error: In procedure make-music: A property of NoteEvent has no "
                                           "value: (pitch)"},
    };
    auto out = on_library([&] {
        std::vector<std::string> r;
        for (const auto& c : cases) r.push_back(outcome_and_stderr(c.first));
        return r;
    });
    for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(out[i], cases[i].second) << cases[i].first;
}

TEST(KestrunMusicLibrary, NativeCodeMakesMusicAndEvents) {
    auto out = on_library([] {
        std::vector<std::string> r;
        kestrun_scheme::value::Value m = prob::make_music_by_name("NoteEvent");
        prob::as_music(m)->set_property(KESTRUN_SYM("duration"), kestrun_scheme::eval::eval_str("(vd:make-duration 3)"));
        kestrun_scheme::value::Value e = prob::as_music(m)->to_event();
        r.push_back(kestrun_scheme::printer::write_string(prob::as_prob(e)->get_property(KESTRUN_SYM("class"))));
        r.push_back(kestrun_scheme::printer::write_string(prob::as_prob(e)->get_property(KESTRUN_SYM("length"))));
        r.push_back(prob::make_music_by_name("Nonsense").failed() ? "failed" : "made");
        kestrun_scheme::eval::eval_str("(module-set! (resolve-module '(vd)) 'make-music (lambda (name) name))");
        kestrun_scheme::value::Value bad = prob::make_music_by_name("NoteEvent");
        auto [key, args] = kestrun_scheme::error::pending();
        r.push_back(bad.failed() ? kestrun_scheme::error::describe(key, args) : "made");
        return r;
    });
    const std::vector<std::string> expected = {
        "(note-event melodic-event rhythmic-event music-event StreamEvent)", "#<Mom 1/8>", "failed",
        "In procedure make-music: Wrong type argument in position 0 (expecting Music): NoteEvent"};
    EXPECT_EQ(out, expected);
}
