// The timing and mark tracking translators in whole runs.

#include <gtest/gtest.h>

#include "engraver/context.hpp"
#include "engraver/mark_tracking_translator.hpp"
#include "interp_support.hpp"

namespace {

using kestrun::interp_test::on_interp;
using kestrun::interp_test::run;

// Runs the music and gives the score's clock at the end of every step.
std::string clock_of(const std::string& music) {
    return run("(set! clock '()) (vd:run-translator " + music + " midi) (clock-in-order)");
}

TEST(KestrunTiming, Measures) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        // An upbeat: the position starts at -1/4 and reaches 0 without a
        // new bar; the bar numbers grow one whole note later.
        {"(seq (event 'PartialEvent 'partial-event (cons 'duration (vd:make-duration 2)) (cons 'length (mom 0))) "
         "(note 1/4) (note 1))",
         "((#<Mom 0> #<Mom -1/4> 1 1 ()) (#<Mom 1/4> #<Mom 0> 1 1 #t) (#<Mom 5/4> #<Mom 0> 2 2 #t))"},
        // Without the upbeat, a bar line step at 1.
        {"(seq (note 3/4) (note 1/2))",
         "((#<Mom 0> #<Mom 0> 1 1 #t) (#<Mom 3/4> #<Mom 3/4> 1 1 ()) (#<Mom 1> #<Mom 0> 2 2 #t) "
         "(#<Mom 5/4> #<Mom 1/4> 2 2 ()))"},
        // skipBars: three measures in one step.
        {"(seq (on-score (set-prop 'skipBars #t)) (note 3) (note 1/4))",
         "((#<Mom 0> #<Mom 0> 1 1 #t) (#<Mom 3> #<Mom 0> 4 4 #t) (#<Mom 13/4> #<Mom 1/4> 4 4 ()))"},
        // A cadenza: no position, no bar lines.
        {"(seq (on-score (set-prop 'timing #f)) (note 3/4) (note 1/2))",
         "((#<Mom 0> #<Mom 0> 1 1 #t) (#<Mom 3/4> #<Mom 0> 1 1 ()) (#<Mom 5/4> #<Mom 0> 1 1 ()))"},
    };
    auto out = on_interp([&] {
        std::vector<std::string> r;
        for (const auto& c : cases) r.push_back(clock_of(c.first));
        return r;
    });
    for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(out[i], cases[i].second) << cases[i].first;
}

TEST(KestrunTiming, BarChecksAndAlternatives) {
    auto out = on_interp([] {
        std::vector<std::string> r;
        // Only the first failed bar check is reported.
        r.push_back(run("(define (bar-check) (event 'BarCheckEvent 'bar-check-event))"
                        "(vd:run-translator (seq (note 1/4) (bar-check) (note 1/4) (bar-check) (note 1/2) "
                        "  (bar-check) (note 1/4) (bar-check)) midi) 'done"));
        r.push_back(run("(set! clock '()) (vd:run-translator (seq (on-score (set-prop 'deprecatedBarCheckSynchronize #t)) "
                        "  (note 1/4) (bar-check) (note 1/4)) midi) (map cadr (clock-in-order))"));
        // Music after \fine is reported when time moves on; a second, different
        // end mark in the same step is discarded.
        r.push_back(run("(define (fine . props) (apply typed 'FineEvent '(event fine-event) (cons 'length (mom 0)) "
                        "  (cons 'iterator-ctor vd:fine-iterator::constructor) props))"
                        "(vd:run-translator (seq (note 1/4) (fine) (note 1/4)) midi) 'done"));
        r.push_back(run("(vd:run-translator (seq (note 1/4) (fine) (fine (cons 'tag 2)) (note 1/4)) midi) 'done"));
        // Alternatives numbered from the bar number of the first one.
        r.push_back(run("(set! clock-properties '(currentBarNumber alternativeNumber)) (set! clock '())"
                        "(define (alternative dir . numbers) (event 'AlternativeEvent 'alternative-event "
                        "  (cons 'alternative-dir dir) (cons 'volta-depth 1) (cons 'volta-numbers numbers)))"
                        "(vd:run-translator (seq (on-score (set-prop 'alternativeNumberingStyle 'numbers)) (note 1) "
                        "  (alternative -1 2 1) (note 1) (alternative 0 3) (note 1) (alternative 1) (note 1/4)) midi)"
                        "(map cdr (clock-in-order))"));
        return r;
    });
    EXPECT_EQ(out[0], "done | warning: bar check failed at: 1/4\n");
    EXPECT_EQ(out[1], "(#<Mom 0> #<Mom 0> #<Mom 1/4>)");
    EXPECT_EQ(out[2], "done | warning: found music after \\fine\n");
    EXPECT_EQ(out[3], "done | warning: conflict with event: `fine-event'\nwarning: discarding event: `fine-event'\n"
                      "warning: found music after \\fine\n");
    EXPECT_EQ(out[4], "((1 ()) (2 1) (2 3) (3 ()) (3 ()))");
}

TEST(KestrunMarkTracking, Marks) {
    auto out = on_interp([] {
        std::vector<std::string> r;
        run("(set! clock-properties '(rehearsalMark segnoMarkCount codaMarkCount))"
            "(define (mark name class . label) (apply event name class "
            "  (if (null? label) '() (list (cons 'label (car label))))))");
        // A labelled rehearsal mark 5 wins over an unlabelled one; an
        // unlabelled segno in the first step is ignored.
        r.push_back(run("(set! clock '()) (vd:run-translator (seq (mark 'RehearsalMarkEvent 'rehearsal-mark-event) "
                        "  (mark 'RehearsalMarkEvent 'rehearsal-mark-event 5) (mark 'SegnoMarkEvent 'segno-mark-event) "
                        "  (note 1/4) (mark 'SegnoMarkEvent 'segno-mark-event) (mark 'SegnoMarkEvent 'segno-mark-event)"
                        "  (note 1/4) (mark 'CodaMarkEvent 'coda-mark-event 4) (mark 'AdHocMarkEvent 'ad-hoc-mark-event) "
                        "  (note 1/4)) midi) (map cdr (clock-in-order))"));
        // A segno and a coda at one moment: the second is discarded.
        r.push_back(run("(set! clock '()) (vd:run-translator (seq (note 1/4) (mark 'SegnoMarkEvent 'segno-mark-event) "
                        "  (mark 'CodaMarkEvent 'coda-mark-event) (note 1/4)) midi) (map cdr (clock-in-order))"));
        return r;
    });
    EXPECT_EQ(out[0], "((6 0 0) (6 1 0) (6 1 4) (6 1 4))");
    EXPECT_EQ(out[1], "((() 0 0) (() 1 0) (() 1 0)) | warning: conflict with event: `segno-mark-event'\n"
                      "warning: discarding event: `coda-mark-event'\n");
}

} // namespace
