// Music iterators and the global loop: the steps they ask for, the events
// they report and the contexts they create.

#include <gtest/gtest.h>

#include "engraver/context.hpp"
#include "engraver/midi/performance.hpp"
#include "engraver/music_iterator.hpp"
#include "engraver/prob.hpp"
#include "interp_support.hpp"

namespace {

using kestrun::interp_test::on_interp;
using kestrun::interp_test::run;
namespace val = kestrun_scheme::value;

// The main moments of the steps, from the score's clock probe.
constexpr const char* STEPS = "(map car (clock-in-order))";

TEST(KestrunIteration, GlobalLoop) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"(vd:context? (vd:run-translator (seq) midi))",
         "#t | warning: skipping zero-duration score\nwarning: to suppress this, consider adding a spacer rest\n"},
        {STEPS, "()"},
        // A piece starts at 0 even when its music asks later; the run ends
        // at the music's length, whatever the bar lines ask for.
        {"(define g (vd:make-global-context midi)) (vd:make-global-translator g)"
         "(vd:interpret-music-expression (seq) g) (vd:context-current-moment g)",
         "#<Mom 0>"},
        // Scheduling a moment twice processes it once; one that has passed
        // is never reached.
        {"(set! clock '()) (vd:run-translator (seq (note 1/4) (apply-ctx (lambda (c) "
         "  (vd:context-schedule-moment c (mom 3/8)) (vd:context-schedule-moment c (mom 3/8)) "
         "  (vd:context-schedule-moment c (mom 1/8)))) (note 1/2)) midi) " +
             std::string(STEPS),
         "(#<Mom 0> #<Mom 1/4> #<Mom 3/8> #<Mom 3/4>) | programming error: trying to freeze in time\n"
         "continuing, cross fingers\n"},
        // Grace notes before the second note are played at (1/4, -1/8).
        {"(set! clock '()) (vd:run-translator (seq (note 1/4) (grace (note 1/8)) (note 1/4)) midi) " +
             std::string(STEPS),
         "(#<Mom 0> #<Mom 1/4G-1/8> #<Mom 1/4> #<Mom 1/2>)"},
        {"(set! clock '()) (vd:run-translator (grace (note 1/8)) midi) " + std::string(STEPS),
         "(#<Mom 0G-1/8> #<Mom 0>)"},
        {"(set! clock '()) (vd:run-translator (typed 'SkipEvent '(event skip-event) (cons 'length (mom +inf.0))) "
         "midi) " +
             std::string(STEPS),
         "(#<Mom 0>) | warning: cannot determine music length\n"},
    };
    EXPECT_INTERP_CASES(cases);
}

TEST(KestrunIteration, SequentialGraceFixup) {
    auto out = on_interp([] {
        std::vector<std::string> r;
        kestrun::prob::Prob* music = kestrun::prob::as_music(
            kestrun_scheme::eval::eval_str("(seq (note 1/4) (grace (note 1/8)) (note 1/4))"));
        auto* it = kestrun::music_iterator::create_iterator(nullptr, *music);
        kestrun::context::Context* g = kestrun::context::as_context(
            kestrun_scheme::eval::eval_str("(define g (vd:make-global-context midi)) (vd:make-global-translator g) g"));
        it->init_context(*g);
        r.push_back(it->pending_moment().to_string());
        it->process(it->pending_moment());
        r.push_back(it->pending_moment().to_string());
        it->process(it->pending_moment());
        r.push_back(it->pending_moment().to_string());
        it->process(it->pending_moment());
        r.push_back(it->pending_moment().to_string());
        it->process(it->pending_moment());
        r.push_back(it->pending_moment().to_string());
        r.push_back(std::to_string(g->iterator_count) + std::to_string(kestrun::music_iterator::quit(*it)) +
                    std::to_string(it->context == nullptr));
        return r;
    });
    EXPECT_EQ(out[0], "0");
    EXPECT_EQ(out[1], "1/4G-1/8");
    EXPECT_EQ(out[2], "1/4");
    EXPECT_EQ(out[3], "1/2");
    EXPECT_EQ(out[4], "infinity");
    EXPECT_EQ(out[5], "010");
}

TEST(KestrunIteration, SequenceLengthWarnings) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        // Elements shorter than the sequence's length.
        {"(vd:context? (vd:run-translator (typed 'SequentialMusic '(sequential-music) (cons 'length (mom 1)) "
         "(cons 'elements (list (note 1/4))) (cons 'elements-callback elements-of) "
         "(cons 'iterator-ctor vd:sequential-iterator::constructor)) midi))",
         "#t | warning: total length of sequential music elements is different than anticipated\n"},
        // A child that ends before its length has elapsed.
        {"(vd:context? (vd:run-translator (seq (typed 'Short '() (cons 'length (mom 1/2)) "
         "(cons 'iterator-ctor vd:music-iterator::constructor)) (note 1/4)) midi))",
         "#t | warning: music is shorter than anticipated\n"},
        // A value that is not music ends the walk.
        {"(vd:context? (vd:run-translator (seq (note 1/4) 5 (note 1/4)) midi))",
         "#t | programming error: Music sequence should have music elements\ncontinuing, cross fingers\n"
         "programming error: Music sequence should have music elements\ncontinuing, cross fingers\n"
         "warning: total length of sequential music elements is different than anticipated\n"},
    };
    EXPECT_INTERP_CASES(cases);
}

TEST(KestrunIteration, TupletSpans) {
    auto out = on_interp([] {
        return run("(define (tuplet . props) (apply typed 'TimeScaledMusic '(time-scaled-music) "
                   "  (cons 'element (seq (note 1/4) (note 1/4) (note 1/4))) (cons 'numerator 2) (cons 'denominator 3)"
                   "  (cons 'length-callback vd:music-wrapper::length-callback)"
                   "  (cons 'iterator-ctor vd:tuplet-iterator::constructor) props))"
                   "(define (spans) (map cdr (filter (lambda (e) (equal? (list-head e 2) '(voice tuplet))) "
                   "  (heard-in-order))))"
                   "(vd:run-translator (tuplet (cons 'duration (vd:make-duration 2))) midi)"
                   "(define split (spans)) (clear-heard!)"
                   "(vd:run-translator (tuplet) midi)"
                   "(list split (spans))");
    });
    EXPECT_EQ(out, "(((tuplet -1 0) (tuplet 1 1/4) (tuplet -1 1/4) (tuplet 1 1/2) (tuplet -1 1/2) (tuplet 1 3/4)) "
                   "((tuplet -1 0) (tuplet 1 3/4)))");
}

TEST(KestrunIteration, SkippedTypesettingShiftsMidiTime) {
    auto out = on_interp([] {
        std::vector<std::string> r;
        r.push_back(run("(define g (vd:run-translator (seq (note 1/4) (on-score (set-prop 'skipTypesetting #t)) "
                        "  (note 1/4) (note 1/4) (on-score (set-prop 'skipTypesetting #f)) (note 1/4)) midi))"
                        "(define score (car (vd:context-children g)))"
                        "(list (vd:context-property score 'midiSkipOffset)"
                        "  (map (lambda (e) (list-tail e 1)) (filter (lambda (e) (memq (cadr e) '(pre stop))) "
                        "    (filter (lambda (e) (eq? (car e) 'voice)) (heard-in-order)))))"));
        auto* performance = kestrun::midi::performance::as_performance(kestrun_scheme::eval::eval_str("(vd:format-output g)"));
        std::string columns;
        for (const auto& e : performance->audio_elements)
            if (e.kind == kestrun::midi::audio::AudioElementRef::Kind::column)
                columns += static_cast<kestrun::midi::audio::AudioColumn*>(e.element)->when_mom.to_string() + " ";
        r.push_back(columns);
        return r;
    });
    EXPECT_EQ(out[0], "(#<Mom -1/2> ((pre 0) (stop 0) (stop 1/4) (stop 1/2) (pre 3/4) (stop 3/4) (pre 1) (stop 1)))");
    // The score performer joins during the first step, whose column is
    // therefore not announced.
    EXPECT_EQ(out[1], "1/4 1/4 1/4 1/2 ");
}

TEST(KestrunIteration, IteratorKinds) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"(list (vd:music-iterator::constructor) (vd:fine-iterator::constructor) "
         "(vd:context-specced-music-iterator::constructor) (vd:initial-context-music-iterator::constructor))",
         "(#<Music_iterator> #<Simple_music_iterator> #<Music_wrapper_iterator> #<Initial_context_music_iterator>)"},
        {"(let ((a (vd:grace-iterator::constructor)) (b (vd:grace-iterator::constructor))) "
         "(list (eq? a b) (equal? a b) (vd:iterator? a) (vd:iterator? 5)))",
         "(#f #f #t #f)"},
        // A zero-length event is reported once; a non-event is processed at
        // its start and end and reports nothing.
        {"(clear-heard!) (vd:run-translator (seq (note 1/4) (note 0) (note 1/4)) midi)"
         "(length (filter (lambda (e) (equal? e '(voice note 1/4))) (heard-in-order)))",
         "2"},
        // Simultaneous children due together are processed in element order.
        {"(clear-heard!) (vd:run-translator (sim (in-context 'Voice \"x\" (seq (probe 'x 'foo) (note 1/4))) "
         "(in-context 'Voice \"y\" (seq (probe 'y 'foo) (note 1/4)))) midi)"
         "(filter (lambda (e) (memq (car e) '(x y))) (heard-in-order))",
         "((x ()) (y ()))"},
        // \\change moves a voice to another staff.
        {"(define g (vd:run-translator (sim (in-context 'Staff \"up\" (in-context 'Voice \"v\" (seq (note 1/4) "
         "(typed 'TranslatorChange '() (cons 'change-to-type 'Staff) (cons 'change-to-id \"down\") "
         "(cons 'iterator-ctor vd:change-iterator::constructor)) (apply-ctx (lambda (c) (hear! 'parent "
         "(vd:context-id (vd:context-parent c))))) (note 1/4)))) (in-context 'Staff \"down\" (note 1))) midi))"
         "(filter (lambda (e) (eq? (car e) 'parent)) (heard-in-order))",
         "((parent \"down\"))"},
        {"(vd:run-translator (seq (note 1/4) (typed 'TranslatorChange '() (cons 'change-to-type 'Staff) "
         "(cons 'change-to-id \"nowhere\") (cons 'iterator-ctor vd:change-iterator::constructor))) midi) 'done",
         "done | warning: cannot find context to change to: Staff = nowhere\n"},
        {"(vd:run-translator (seq (note 1/4) (apply-ctx 5)) midi) 'done",
         "done | warning: \\applycontext argument is not a procedure\n"},
        {"(vd:run-translator (seq (note 1/4) (in-context 'Lyrics \"\" (note 1/4) (cons 'search-direction 1))) midi) "
         "'done",
         "done | warning: cannot find context: Lyrics\n"},
        // A voice has nothing below it to create.
        {"(vd:run-translator (seq (note 1/4) (in-context 'Staff \"new\" (note 1/4) (cons 'create-new #t) "
         "(cons 'search-direction -1))) midi) 'done",
         "done | warning: cannot create context: Staff = new\n"},
        {"(clear-heard!) (vd:run-translator (on-score (in-context 'Staff \"new\" (seq (apply-ctx (lambda (c) "
         "(hear! 'made (vd:context-name c) (vd:context-id c)))) (note 1/4)) (cons 'create-new #t))) midi)"
         "(assq 'made (heard-in-order))",
         "(made Staff \"new\")"},
        // The property iterators check grob names.
        {"(vd:run-translator (seq (note 1/4) (typed 'OverrideProperty '() (cons 'symbol 'Nothing) "
         "(cons 'grob-property 'color) (cons 'grob-value 'red) "
         "(cons 'iterator-ctor vd:push-property-iterator::constructor))) midi) 'done",
         "done | warning: not a grob name, `Nothing'\n"},
    };
    EXPECT_INTERP_CASES(cases);
}

} // namespace
