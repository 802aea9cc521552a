// Music, stream events and plain property objects: properties, lengths,
// copies, equality, print forms, conversion into stream events, and their
// primitives.

#include <gtest/gtest.h>

#include "engine_support.hpp"
#include "engraver/prob.hpp"
#include "scheme/module.hpp"

namespace val = kestrun_scheme::value;
namespace mod = kestrun_scheme::module;
namespace prob = kestrun::prob;
using kestrun::engine_test::on_engine;
using kestrun_scheme::scheme_test::Case;
using val::Value;

namespace {

// Test procedures over the native operations that no primitive exposes,
// and a stand-in event-class procedure in (vd).
void define_prob_test_procedures() {
    mod::defprim("test-music->event", 1, 0, false, [](const Value* a, std::size_t) -> Value {
        return prob::as_music(a[0])->to_event();
    });
    mod::defprim("test-make-transposable!", 1, 0, false, [](const Value* a, std::size_t) -> Value {
        prob::as_music(a[0])->make_transposable();
        return a[0];
    });
    kestrun_scheme::eval::eval_str(
        "(module-define! (resolve-module '(vd)) '%location (make-fluid))"
        "(module-define! (resolve-module '(vd)) 'vd:make-event-class"
        "  (lambda (class) (list class 'music-event 'StreamEvent)))"
        "(define (note . props) (vd:make-music (append props '((name . NoteEvent) (types event note-event)))))");
}

} // namespace

TEST(KestrunProb, PropertiesAndPrintForms) {
    const std::vector<Case> cases = {
        {"(vd:make-music '((name . NoteEvent)))", "#<Prob: Music C++: Music()((name . NoteEvent)) >\n"},
        {"(vd:make-prob 'paper-system '())", "#<Prob: paper-system C++: Prob()() >\n"},
        {"(vd:make-stream-event '(note-event))", "#<Prob: Stream_event C++: Stream_event()((class note-event)) >\n"},
        {"(vd:prob-property (vd:make-prob 'x '((a))) 'a 5)", "5"}, // a stored '() counts as absent
        {"(vd:prob-property (vd:make-prob 'x '((a))) 'a)", "()"},
        {"(let ((p (vd:make-prob 'x '((a . 1) (b . #t))))) (list (vd:prob-property? p 'a) (vd:prob-property? p 'b) "
         "(vd:prob-property? p 'c)))",
         "(#f #t #f)"},
        // Setting an immutable property adds a mutable entry in front.
        {"(let ((p (vd:make-prob 'x '((a . 1))))) (vd:prob-set-property! p 'a 2) (list (vd:prob-property p 'a) "
         "(vd:prob-immutable-properties p) (vd:prob-mutable-properties p)))",
         "(2 ((a . 1)) ((a . 2)))"},
        // The second store changes the same pair, which a list taken before sees.
        {"(let* ((p (vd:make-prob 'x '())) (ignored (vd:prob-set-property! p 'a 1)) (before "
         "(vd:prob-mutable-properties p))) (vd:prob-set-property! p 'a 3) before)",
         "((a . 3))"},
        {"(let ((p (vd:make-prob 'x '()))) (vd:prob-set-property! p 'a) (vd:prob-property p 'a))", "#<unspecified>"},
        {"(vd:prob-mutable-properties (vd:make-prob 't '() 'k 1 'j))", "((k . 1))"},
        {"(list (vd:prob-type? (vd:make-prob 't '()) 't) (vd:prob-type? (vd:make-prob 't '()) 'u) (vd:prob-type? 1 "
         "'t))",
         "(#t #f #f)"},
        {"(let ((m (vd:make-music '()))) (set! (vd:music-property m 'pitch) 4) (list (vd:music-property m 'pitch) "
         "(vd:music-mutable-properties m)))",
         "(4 ((pitch . 4)))"},
        {"(let ((p (vd:make-prob 'x '()))) (set! (vd:prob-property p 'a) 'b) (vd:prob-property p 'a))", "b"},
        {"(vd:music-property (vd:make-music '()) \"x\")", "ERROR wrong-type-arg: In procedure vd:prob-property: Wrong "
                                                          "type argument in position 2 (expecting symbol): \"x\""},
        {"(vd:music-set-property! (vd:make-music '()) \"x\" 1)",
         "ERROR wrong-type-arg: In procedure vd:prob-set-property!: Wrong type argument in position 2 (expecting "
         "symbol): \"x\""},
        {"(vd:music-property (vd:make-stream-event '(x)) 'a)",
         "ERROR wrong-type-arg: In procedure vd:music-property: Wrong type argument in position 1 (expecting Music): "
         "#<Prob: Stream_event C++: Stream_event()((class x)) >\n"},
        {"(vd:event-property (vd:make-music '()) 'a)",
         "ERROR wrong-type-arg: In procedure vd:event-property: Wrong type argument in position 1 (expecting "
         "Stream_event): #<Prob: Music C++: Music()() >\n"},
        {"(vd:prob-mutable-properties 5)", "ERROR wrong-type-arg: In procedure vd:prob-mutable-properties: Wrong type "
                                           "argument in position 1 (expecting Prob): 5"},
        {"(let ((e (vd:make-stream-event '(a b) '((x . 1))))) (vd:event-set-property! e 'y 2) (list "
         "(vd:event-property e 'x) (vd:event-property e 'y) (vd:event-property e 'z 'none)))",
         "(1 2 none)"},
        {"(vd:make-stream-event 5)", "ERROR wrong-type-arg: In procedure vd:make-stream-event: Wrong type argument in "
                                     "position 1 (expecting pair): 5"},
        {"(vd:make-stream-event '(a) 5)", "ERROR wrong-type-arg: In procedure vd:make-stream-event: Wrong type "
                                          "argument in position 2 (expecting list): 5"},
        {"(vd:prob-immutable-properties (vd:make-stream-event '(a) '()))", "((class a))"},
        // Predicates.
        {"(let ((m (vd:make-music '((types post-event)))) (e (vd:make-stream-event '(a) '((types post-event))))) "
         "(list (vd:prob? m) (vd:music? m) (vd:event? m) (vd:stream-event? m) (vd:prob? e) (vd:music? e) (vd:event? "
         "e) (vd:stream-event? e) (vd:prob? 1)))",
         "(#t #t #t #f #t #f #f #t #f)"},
        {"(list (vd:music-list? '()) (vd:music-list? (list (vd:make-music '()))) (vd:music-list? (list "
         "(vd:make-music '()) 1)) (vd:music-list? (cons (vd:make-music '()) (vd:make-music '()))))",
         "(#t #t #f #f)"},
    };
    EXPECT_ENGINE_CASES(cases);
}

TEST(KestrunProb, LengthsStartsAndDurations) {
    const std::vector<Case> cases = {
        {"(vd:music-length (vd:make-music (list (cons 'duration (vd:make-duration 2 1)))))", "#<Mom 3/8>"},
        {"(vd:music-length (vd:make-music '()))", "#<Mom 0>"},
        // A length that is no moment falls through to the length callback.
        {"(vd:music-length (vd:make-music (list '(length . 3) (cons 'duration (vd:make-duration 1)))))", "#<Mom 1/2>"},
        {"(vd:music-length (vd:make-music (list (cons 'length (vd:make-moment 1/8)) (cons 'duration "
         "(vd:make-duration 1)))))",
         "#<Mom 1/8>"},
        // A length callback that is no procedure leaves the default one.
        {"(vd:music-length (vd:make-music (list '(length-callback . 7) (cons 'duration (vd:make-duration 0)))))",
         "#<Mom 1>"},
        {"(vd:music-length (vd:make-music (list (cons 'length-callback (lambda (m) 'no-moment)))))", "#<Mom 0>"},
        {"(vd:music-length (vd:make-music (list (cons 'length-callback (lambda (m) (car '()))))))",
         "ERROR wrong-type-arg: In procedure car: Wrong type argument in position 1 (expecting pair): ()"},
        {"(vd:music-start (vd:make-music (list (cons 'start-callback (lambda (m) (vd:make-moment 0 -1/8))))))",
         "#<Mom 0G-1/8>"},
        {"(vd:music-start (vd:make-music '((start-callback . 1))))", "#<Mom 0>"},
        {"(vd:music::duration-length-callback (vd:make-music (list (cons 'duration (vd:make-duration 3 0 2 3)))))",
         "#<Mom 1/12>"},
        {"(vd:music::duration-length-callback 1)", "ERROR wrong-type-arg: In procedure "
                                                   "vd:music::duration-length-callback: Wrong type argument in position "
                                                   "1 (expecting Music): 1"},
        {"(vd:music-duration-length (vd:make-music (list (cons 'duration (vd:make-duration 2)))))", "#<Mom 1/4>"},
        {"(vd:music-duration-length (vd:make-music '()))",
         "#<Mom 0> | programming error: music has no duration\ncontinuing, cross fingers\n"},
        {"(let ((m (vd:make-music (list (cons 'duration (vd:make-duration 2)))))) (vd:music-duration-compress m "
         "(vd:make-moment 1/2 -1/4)) (vd:music-property m 'duration))",
         "#<Duration 4*1/2 >"},
        {"(let ((m (vd:make-music '()))) (vd:music-duration-compress m (vd:make-moment 1/2)) "
         "(vd:music-mutable-properties m))",
         "()"},
        {"(vd:music-duration-compress (vd:make-music '()) 1/2)",
         "ERROR wrong-type-arg: In procedure vd:music-duration-compress: Wrong type argument in position 2 "
         "(expecting Moment): 1/2"},
    };
    EXPECT_ENGINE_CASES_AND_STDERR(cases, [] {});
}

TEST(KestrunProb, CopiesOriginsAndEquality) {
    const std::vector<Case> cases = {
        {"(define here (vd:music-property (vd:music-deep-copy (vd:make-music '()) #f) 'origin 'no))", "#<unspecified>"},
        {"here", "no"},
        // Nested music is copied; numbers and the immutable alist are shared.
        {"(define inner (note))", "#<unspecified>"},
        {"(define outer (vd:make-music '((name . SequentialMusic))))", "#<unspecified>"},
        {"(vd:music-set-property! outer 'elements (list inner 1))", "#<unspecified>"},
        {"(define copy (vd:music-deep-copy outer))", "#<unspecified>"},
        {"(let ((copied-inner (car (vd:music-property copy 'elements)))) (vd:music-set-property! copied-inner 'x 1) "
         "(list (eq? copied-inner inner) (vd:music-property inner 'x) (vd:music-property copied-inner 'x) "
         "(eq? (vd:prob-immutable-properties copy) (vd:prob-immutable-properties outer)) (equal? copy outer)))",
         "(#f () 1 #t #f)"},
        {"(let* ((l (list inner 2 3)) (c (vd:music-deep-copy l))) (list (eq? (car c) inner) (cdr c) "
         "(equal? (car c) inner)))",
         "(#f (2 3) #t)"},
        // Origins: music takes them, other values are left alone.
        {"(define where (vd:music-property (vd:music-deep-copy (note) (vd:make-music '())) 'origin))", "#<unspecified>"},
        {"where", "()"},
        {"(vd:music-deep-copy (note) 5)", "ERROR wrong-type-arg: In procedure vd:music-deep-copy: Wrong type argument "
                                          "in position 2 (expecting Input): 5"},
        {"(vd:set-origin! 5 #f)", "5"},
        {"(vd:set-origin! (list 1) 'place)", "ERROR wrong-type-arg: In procedure vd:set-origin!: Wrong type argument "
                                             "in position 2 (expecting Input): place"},
        // Without a location in %location there is nothing to set.
        {"(let ((m (note))) (eq? (vd:set-origin! m) m))", "#t"},
        // Equality leaves origins out and needs the same kind.
        {"(let ((a (vd:make-music '((origin . 1) (x . 2)))) (b (vd:make-music '((x . 2) (origin . 3))))) "
         "(vd:music-set-property! b 'origin 4) (equal? a b))",
         "#t"},
        {"(equal? (vd:make-music '((x . 2))) (vd:make-music '((x . 3))))", "#f"},
        {"(equal? (vd:make-music '((x . 2))) (vd:make-music '((x . 2) (y . 1))))", "#f"},
        {"(equal? (vd:make-music '((class 2))) (vd:make-stream-event '(2)))", "#f"},
        {"(equal? (vd:make-prob 'a '((x . 1))) (vd:make-prob 'b '((x . 1))))", "#t"}, // types are not compared
        // Stream events: pairs and events are copied.
        {"(let* ((e (vd:make-stream-event '(a))) (l (list e (vector e))) (c (vd:event-deep-copy l))) "
         "(list (eq? (car c) e) (equal? (car c) e) (eq? (vector-ref (cadr c) 0) e)))",
         "(#f #t #t)"},
    };
    EXPECT_ENGINE_CASES_AND_STDERR(cases, define_prob_test_procedures);
}

TEST(KestrunProb, PlainCopiesCopyVectorsAndMusicCopiesDoNot) {
    auto out = on_engine([] {
        Value v = kestrun_scheme::eval::eval_str("(vector 1 (list 2 3))");
        Value plain = prob::deep_copy(v);
        Value music = prob::music_deep_copy(v);
        return std::vector<bool>{plain != v, val::equal(plain, v), music == v};
    });
    EXPECT_EQ(out, (std::vector<bool>{true, true, true}));
}

TEST(KestrunProb, MusicBecomesStreamEvents) {
    const std::vector<Case> cases = {
        {"(define m (note (cons 'duration (vd:make-duration 2)) '(pitch . hidden)))", "#<unspecified>"},
        {"(vd:music-set-property! m 'pitch 'shown)", "#<unspecified>"},
        {"(vd:music-set-property! m 'articulations (list 1 (vd:make-music '((name . ArticulationEvent) (types "
         "articulation-event))) 'x))",
         "#<unspecified>"},
        {"(define e (test-music->event m))", "#<unspecified>"},
        {"(vd:event-property e 'class)", "(note-event music-event StreamEvent)"},
        // Only the music's mutable properties reach the event.
        {"(list (vd:event-property e 'pitch) (vd:event-property e 'duration) (eq? (vd:event-property e "
         "'music-cause) m))",
         "(shown () #t)"},
        {"(map car (vd:prob-mutable-properties e))", "(music-cause articulations length)"},
        {"(vd:event-property e 'length)", "#<Mom 1/4>"},
        {"(map (lambda (a) (vd:event-property a 'class)) (vd:event-property e 'articulations))",
         "((articulation-event music-event StreamEvent))"},
        // Zero length sets no length; a name outside the types is reported.
        {"(map car (vd:prob-mutable-properties (test-music->event (vd:make-music '((name . RestEvent)))))) ",
         "(music-cause) | programming error: Not a music type\ncontinuing, cross fingers\n"},
        {"(symbol->string (car (vd:event-property (test-music->event (vd:make-music '())) 'class)))",
         "\"\" | programming error: Not a music type\ncontinuing, cross fingers\n"},
    };
    EXPECT_ENGINE_CASES_AND_STDERR(cases, define_prob_test_procedures);
}

TEST(KestrunProb, SecondEventForOneSlot) {
    auto err = on_engine([] {
        Value a = kestrun_scheme::eval::eval_str("(vd:make-stream-event '(note-event) '((x . 1)))");
        Value b = kestrun_scheme::eval::eval_str("(vd:make-stream-event '(note-event) '((x . 1)))");
        Value c = kestrun_scheme::eval::eval_str("(vd:make-stream-event '(\"odd\") '((x . 2)))");
        return kestrun::engine_test::stderr_of([&] {
            prob::warn_reassign_event_ptr(*prob::as_prob(a), *prob::as_prob(b)); // equal: silent
            prob::warn_reassign_event_ptr(*prob::as_prob(a), *prob::as_prob(c));
        });
    });
    EXPECT_EQ(err, "warning: conflict with event: `note-event'\nwarning: discarding event: `'\n");
}

TEST(KestrunProb, RelativeOctaves) {
    const std::vector<Case> cases = {
        {"(define (written octave notename) (note (cons 'pitch (vd:make-pitch octave notename))))", "#<unspecified>"},
        {"(define c1 (vd:make-pitch 0 0))", "#<unspecified>"},
        {"(map (lambda (n) (vd:make-music-relative! (written -1 n) c1)) '(6 3 4 0))",
         "(#<Pitch b > #<Pitch f' > #<Pitch g > #<Pitch c' >)"},
        {"(let ((m (written -1 0))) (vd:make-music-relative! m (vd:make-pitch 1 6)) (vd:music-property m 'pitch))",
         "#<Pitch c''' >"},
        // Octave checks.
        {"(let ((m (written -1 1))) (vd:music-set-property! m 'absolute-octave 1) (list (vd:make-music-relative! m c1) "
         "(vd:music-property m 'pitch)))",
         "(#<Pitch d'' > #<Pitch d'' >) | warning: octave check failed; expected \"d''\", found: \"d'\"\n"},
        {"(let ((m (written -1 1))) (vd:music-set-property! m 'absolute-octave 1/2) (vd:make-music-relative! m c1))",
         "#<Pitch d' >"},
        // Elements follow each other; articulations are placed but do not move on.
        {"(define chord (vd:make-music (list (cons 'elements (list (written -1 2) (written -1 4) (written -1 0))))))",
         "#<unspecified>"},
        {"(vd:make-music-relative! chord c1)", "#<Pitch c'' >"},
        {"(map (lambda (n) (vd:music-property n 'pitch)) (vd:music-property chord 'elements))",
         "(#<Pitch e' > #<Pitch g' > #<Pitch c'' >)"},
        {"(let* ((a (written -1 4)) (m (vd:make-music (list (cons 'articulations (list a)) (cons 'elements (list "
         "(written -1 3))))))) (list (vd:make-music-relative! m c1) (vd:music-property a 'pitch)))",
         "(#<Pitch f' > #<Pitch g >)"},
        {"(let ((inner (written -1 6))) (list (vd:make-music-relative! (vd:make-music (list (cons 'element inner))) "
         "c1) (vd:music-property inner 'pitch)))",
         "(#<Pitch b > #<Pitch b >)"},
        {"(vd:make-music-relative! (vd:make-music (list (cons 'to-relative-callback (lambda (m p) 5)))) c1)",
         "ERROR wrong-type-arg: In procedure to-relative-callback: Wrong type argument in position 0 (expecting "
         "Pitch): 5"},
        {"(vd:make-music-relative! (vd:make-music (list (cons 'to-relative-callback (lambda (m p) "
         "(vd:pitch-transpose p p))))) (vd:make-pitch 0 1))",
         "#<Pitch e' >"},
        {"(vd:make-music-relative! (note) 'c)", "ERROR wrong-type-arg: In procedure vd:make-music-relative!: Wrong "
                                                "type argument in position 2 (expecting Pitch): c"},
    };
    EXPECT_ENGINE_CASES_AND_STDERR(cases, define_prob_test_procedures);
}

TEST(KestrunProb, Transposition) {
    const std::vector<Case> cases = {
        {"(define up (vd:make-pitch 0 1))", "#<unspecified>"}, // a whole tone
        // Immutable pitches stay until they are made transposable.
        {"(define m (note (cons 'pitch (vd:make-pitch 0 0))))", "#<unspecified>"},
        {"(begin (vd:music-transpose m up) (vd:music-property m 'pitch))", "#<Pitch c' >"},
        {"(begin (test-make-transposable! m) (vd:music-transpose m up) (list (vd:music-property m 'pitch) "
         "(cdr (assq 'pitch (vd:prob-immutable-properties m)))))",
         "(#<Pitch d' > #<Pitch c' >)"},
        // Nested elements, articulations and element; a tonic keeps no octave.
        {"(define inner (note))", "#<unspecified>"},
        {"(vd:music-set-property! inner 'pitch (vd:make-pitch 0 2))", "#<unspecified>"},
        {"(define outer (vd:make-music '()))", "#<unspecified>"},
        {"(vd:music-set-property! outer 'elements (list inner 'x))", "#<unspecified>"},
        {"(vd:music-set-property! outer 'tonic (vd:make-pitch 0 1))", "#<unspecified>"},
        {"(begin (vd:music-transpose outer up) (list (vd:music-property inner 'pitch) (vd:music-property outer "
         "'tonic)))",
         "(#<Pitch fis' > #<Pitch e >)"},
        {"(begin (vd:music-set-property! outer 'untransposable 1) (vd:music-transpose outer up) "
         "(vd:music-property inner 'pitch))",
         "#<Pitch gis' >"},
        {"(begin (vd:music-set-property! outer 'untransposable #t) (vd:music-transpose outer up) "
         "(vd:music-property inner 'pitch))",
         "#<Pitch gis' >"},
        // Key signatures.
        {"(vd:transpose-key-alist '((0 . 1/2) ((1 . 3) . -1/2) (x . 1)) up)", "((1 . 1/2) ((1 . 4) . -1/2))"},
        {"(vd:transpose-key-alist 5 up)", "()"},
        {"(vd:transpose-key-alist '((0 . x)) up)", kestrun::engine_test::OVERFLOW_OUTCOME},
        {"(let ((k (vd:make-music '()))) (vd:music-set-property! k 'pitch-alist '((6 . -1/2))) (vd:music-transpose "
         "k up) (vd:music-property k 'pitch-alist))",
         "((0 . 0))"},
        {"(vd:music-transpose (note) 1)", "ERROR wrong-type-arg: In procedure vd:music-transpose: Wrong type argument "
                                          "in position 2 (expecting Pitch): 1"},
    };
    EXPECT_ENGINE_CASES_AND_STDERR(cases, define_prob_test_procedures);
}

TEST(KestrunProb, DeeplyNestedMusicIsAnErrorNotACrash) {
    // On a thread with a small stack, so that the nesting reaches its end.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"(define (nest key wrap) (let loop ((i 0) (m (note))) (if (< i 200000) (let ((outer (vd:make-music "
         "'((name . SequentialMusic) (types sequential-music))))) (vd:music-set-property! outer key (wrap m)) "
         "(loop (+ i 1) outer)) m)))",
         "#<unspecified>"},
        {"(define deep (nest 'element (lambda (m) m)))", "#<unspecified>"},
        {"(vd:make-music-relative! deep (vd:make-pitch 0 0))", "ERROR stack-overflow: Stack overflow"},
        {"(begin (vd:music-transpose deep (vd:make-pitch 0 1)) 'transposed)", "ERROR stack-overflow: Stack overflow"},
        {"(begin (test-music->event (nest 'articulations list)) 'converted)", "ERROR stack-overflow: Stack overflow"},
    };
    std::vector<std::string> out;
    kestrun_scheme::run_on_scheme_thread(
        [&] {
            kestrun::boot::init_engine(kestrun::engine_test::source_data_dir());
            define_prob_test_procedures();
            for (const auto& c : cases) out.push_back(kestrun_scheme::scheme_test::outcome(c.first));
        },
        std::size_t{16} << 20);
    for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(out[i], cases[i].second) << cases[i].first;
}
