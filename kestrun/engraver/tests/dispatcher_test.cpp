// Dispatchers, listeners and span event listeners.

#include <gtest/gtest.h>

#include "engraver/dispatcher.hpp"
#include "engraver/listener.hpp"
#include "engraver/span_event_listener.hpp"
#include "engraver/timing_translator.hpp"
#include "interp_support.hpp"
#include "scheme/printer.hpp"

namespace {

using kestrun::interp_test::on_interp;
using kestrun::interp_test::run;
namespace val = kestrun_scheme::value;

// Dispatchers u (upstream) and d, listeners that log their tag, and an
// event maker.
constexpr const char* DISPATCH_SETUP =
    "(define got '()) (define (got-in-order) (let ((r (reverse got))) (set! got '()) r))"
    "(define (logger tag) (lambda (event) (set! got (cons tag got))))"
    "(define (ev . classes) (vd:make-stream-event classes))"
    "(define u (vd:make-dispatcher)) (define d (vd:make-dispatcher))"
    "(define L1 (logger 'L1)) (define L2 (logger 'L2)) (define LB (logger 'LB))"
    "(vd:add-listener L1 d 'A) (vd:add-listener LB d 'B) (vd:add-listener L2 d 'A)"
    "(vd:connect-dispatchers d u) 'ok";

TEST(KestrunDispatcher, DeliveryOrderAndForwarding) {
    const std::vector<std::pair<const char*, const char*>> cases = {
        {DISPATCH_SETUP, "ok"},
        {"(vd:broadcast d (ev 'A 'B)) (got-in-order)", "(L1 LB L2)"},
        // Through the upstream d hears each event once.
        {"(vd:broadcast u (ev 'A 'B)) (got-in-order)", "(L1 LB L2)"},
        {"(vd:broadcast u (ev 'C)) (got-in-order)", "()"},
        {"(vd:listened-event-types u)", "(A B)"},
        {"(list (vd:listened-event-class? d '(x B)) (vd:listened-event-class? d '(x)))", "(#t #f)"},
        {"(vd:connect-dispatchers d u)", "#<unspecified> | warning: Already listening to dispatcher, ignoring "
                                         "request\n"},
        // Each class of one call gets its own priority.
        {"(vd:add-listener (logger 'M) d 'x 'y 'z) (vd:broadcast d (ev 'x 'y 'z)) (got-in-order)", "(M M M)"},
        {"(vd:disconnect-dispatchers d u) (vd:broadcast u (ev 'A)) (got-in-order)", "()"},
        {"(define odd (ev 'A)) (vd:event-set-property! odd 'class 'A) (vd:broadcast d odd)",
         "#<unspecified> | warning: Event class should be a list\n"},
        {"(vd:broadcast d 5)", "ERROR wrong-type-arg: In procedure vd:broadcast: Wrong type argument in position 2 "
                               "(expecting Stream_event): 5"},
        {"(vd:add-listener L1 d 'A 5)", "ERROR wrong-type-arg: In procedure vd_add_listener: Wrong type argument in "
                                        "position 4 (expecting symbol): 5"},
        {"(vd:add-listener 5 d 'A)", "ERROR wrong-type-arg: In procedure vd:add-listener: Wrong type argument in "
                                     "position 1 (expecting procedure): 5"},
        {"(vd:broadcast d (ev 'A)) (got-in-order)", "(L1 L2 L1)"},
        {"(list (vd:dispatcher? d) (vd:dispatcher? 1) (vd:listener? d) (equal? d d) (equal? d u))",
         "(#t #f #f #t #f)"},
    };
    EXPECT_INTERP_CASES(cases);
}

TEST(KestrunDispatcher, RemovingListeners) {
    auto out = on_interp([] {
        std::vector<std::string> r;
        run(DISPATCH_SETUP);
        auto* d = kestrun::dispatcher::as_dispatcher(kestrun_scheme::eval::eval_str("d"));
        auto* u = kestrun::dispatcher::as_dispatcher(kestrun_scheme::eval::eval_str("u"));
        d->remove_listener(kestrun_scheme::eval::eval_str("LB"), KESTRUN_SYM("B"));
        r.push_back(kestrun_scheme::printer::write_string(d->listened_types()) + " " +
                    kestrun_scheme::printer::write_string(u->listened_types()));
        r.push_back(kestrun::engine_test::stderr_of(
            [&] { d->remove_listener(kestrun_scheme::eval::eval_str("LB"), KESTRUN_SYM("B")); }));
        r.push_back(kestrun::engine_test::stderr_of(
            [&] { d->remove_listener(kestrun_scheme::eval::eval_str("LB"), KESTRUN_SYM("Q")); }));
        // A listener removed during a dispatch still hears that event.
        run("(define (remover event) (set! got (cons 'R got)) (vd:broadcast d (ev 'none)))");
        d->add_listener(kestrun_scheme::eval::eval_str("(lambda (e) (set! got (cons 'first got)))"), KESTRUN_SYM("A"),
                        0);
        r.push_back(run("(vd:broadcast d (ev 'A)) (got-in-order)"));
        return r;
    });
    EXPECT_EQ(out[0], "(A) (A)");
    EXPECT_EQ(out[1], "warning: Attempting to remove nonexisting listener.\n");
    EXPECT_EQ(out[2], "programming error: remove_listener called with incorrect class.\ncontinuing, cross fingers\n");
    EXPECT_EQ(out[3], "(first L1 L2)");
}

TEST(KestrunListener, CompareAndApply) {
    auto out = on_interp([] {
        std::vector<std::string> r;
        val::Value method = kestrun_scheme::eval::eval_str("(define (m target event) (hear! target event)) m");
        val::Value a = kestrun::listener::Listener::make(method, KESTRUN_SYM("t"));
        val::Value b = kestrun::listener::Listener::make(method, KESTRUN_SYM("t"));
        val::Value c = kestrun::listener::Listener::make(method, KESTRUN_SYM("u"));
        r.push_back(std::to_string(val::equal(a, b)) + std::to_string(val::equal(a, c)) +
                    kestrun_scheme::printer::write_string(a));
        kestrun_scheme::module::module_define(kestrun_scheme::module::current_module(), KESTRUN_SYM("lis"), a);
        r.push_back(run("(list (procedure? lis) (lis 'e) (heard-in-order))"));
        r.push_back(run("(lis)"));
        // A listen method needs a target and an event, and checks both.
        val::Value bar = val::cdr(val::car(val::cdr(kestrun::timing_translator::TimingTranslator().listener_list())));
        kestrun_scheme::module::module_define(kestrun_scheme::module::current_module(), KESTRUN_SYM("listen-bar"), bar);
        r.push_back(run("(listen-bar 1)"));
        r.push_back(run("(listen-bar 1 (vd:make-stream-event '(bar-event)))"));
        r.push_back(run("(listen-bar (car (vd:get-all-translators)) (vd:make-stream-event '(bar-event)))"));
        return r;
    });
    EXPECT_EQ(out[0], "10#<Listener>");
    EXPECT_EQ(out[1], "(#t #<unspecified> ((t e)))");
    EXPECT_EQ(out[2], "ERROR wrong-number-of-args: Wrong number of arguments to #<Listener>");
    EXPECT_EQ(out[3], "ERROR misc-error: In procedure Timing_translator::listen_bar: expected a target and an event");
    EXPECT_EQ(out[4], "ERROR wrong-type-arg: In procedure vd:trampoline: Wrong type argument in position 1 (expecting "
                      "Translator): 1");
    EXPECT_EQ(out[5], "ERROR wrong-type-arg: In procedure vd:trampoline: Wrong type argument in position 1 (expecting "
                      "Translator): #<Translator_creator Timing_translator>");
}

TEST(KestrunSpanEventListener, Slots) {
    auto out = on_interp([] {
        std::vector<std::string> r;
        auto event = [](const char* props) {
            return kestrun_scheme::eval::eval_str(std::string("(vd:make-stream-event '(span-event) '") + props + ")");
        };
        kestrun::span_event_listener::SpanEventListener keep(true);
        kestrun::span_event_listener::SpanEventListener replace(false);
        val::Value first = event("((span-direction . -1) (n . 1))");
        val::Value second = event("((span-direction . -1) (n . 2))");
        r.push_back(kestrun::engine_test::stderr_of([&] {
            keep.listen(first);
            keep.listen(second);
            replace.listen(first);
            replace.listen(second);
        }));
        r.push_back(std::to_string(keep.start == first) + std::to_string(replace.start == second));
        r.push_back(kestrun::engine_test::stderr_of([&] {
            keep.listen(event("((span-direction . 0))"));
            keep.listen(event("((span-direction . x))"));
        }));
        keep.listen(event("((span-direction . 1))"));
        r.push_back(std::to_string(keep.stop != val::kFalse));
        return r;
    });
    EXPECT_EQ(out[0], "warning: conflict with event: `span-event'\nwarning: discarding event: `span-event'\n");
    EXPECT_EQ(out[1], "11");
    EXPECT_EQ(out[2], "programming error: event span-direction is not set\ncontinuing, cross fingers\n"
                      "programming error: event span-direction is not set\ncontinuing, cross fingers\n");
    EXPECT_EQ(out[3], "1");
}

} // namespace
