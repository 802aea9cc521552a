// The context tree: creation by events, searches, properties with one-shot
// restoration, finalizations, removal and the measure queries.

#include <gtest/gtest.h>

#include "engraver/context.hpp"
#include "engraver/context_property.hpp"
#include "interp_support.hpp"
#include "scheme/printer.hpp"

namespace {

using kestrun::context::Context;
using kestrun::engine_test::stderr_of;
using kestrun::interp_test::on_interp;
using kestrun::interp_test::run;
namespace val = kestrun_scheme::value;
namespace ctx = kestrun::context;

using kestrun::interp_test::interp_text;
using kestrun::interp_test::interp_eval;

// A global context of the MIDI definition with its plain group, bound as g.
Context& fresh_global() {
    EXPECT_EQ(run("(define g (vd:make-global-context midi)) (vd:translator-group? (vd:make-global-translator g))"),
              "#t");
    return *ctx::as_context(interp_eval("g"));
}

constexpr const char* CONTINUING = "\ncontinuing, cross fingers\n";

TEST(KestrunContext, CreationSearchAndIds) {
    auto out = on_interp([] {
        std::vector<std::string> r;
        Context& g = fresh_global();
        // Mode 2 creates every context of the path; the intermediate ones
        // are marked as new.
        Context* alto = *g.find_or_create_context(2, 0, KESTRUN_SYM("Voice"), "alto", val::kNil);
        r.push_back(alto->id + "|" + alto->parent->id + "|" + alto->parent->parent->id);
        // Mode 0 reuses the score and gives a fresh staff the empty id.
        Context* tenor = *g.find_or_create_context(0, 0, KESTRUN_SYM("Voice"), "tenor", val::kNil);
        r.push_back(tenor->id + "|" + tenor->parent->id + "|" + std::to_string(tenor->parent->parent == alto->parent->parent));
        r.push_back(std::to_string(*g.find_or_create_context(0, 0, KESTRUN_SYM("Voice"), "alto", val::kNil) == alto));
        r.push_back(std::to_string(*g.find_or_create_context(2, 1, KESTRUN_SYM("Voice"), "", val::kNil) == nullptr));
        r.push_back(Context::diagnostic_id(KESTRUN_SYM("Voice"), "") + "|" +
                    Context::diagnostic_id(KESTRUN_SYM("Voice"), "soprano"));
        kestrun_scheme::module::module_define(kestrun_scheme::module::current_module(), KESTRUN_SYM("alto"), alto->self);
        r.push_back(run("(list (vd:context-name alto) (vd:context-id alto) (vd:context-parent g) "
                        "(vd:context-id (vd:context-find alto 'Lower)) (vd:context-name (vd:context-find alto 'Score)) "
                        "(vd:context-find alto 'Global) (vd:context-alias? (vd:context-parent alto) 'Lower) "
                        "(length (vd:context-children (car (vd:context-children g)))))"));
        // A staff never finds a sibling staff above itself.
        r.push_back(std::to_string(*tenor->find_or_create_context(1, 1, KESTRUN_SYM("Voice"), "alto", val::kNil) ==
                                   nullptr));
        r.push_back(std::to_string(*ctx::find_context_near(tenor, KESTRUN_SYM("Voice"), "alto") == alto));
        // A CreateContext event for a type two steps away creates nothing.
        kestrun::context_def::ContextDef* voice = alto->definition;
        ctx::Found none;
        r.push_back(stderr_of([&] { none = g.create_context(*voice, "x", val::kNil); }));
        r.push_back(std::to_string(none && *none == nullptr));
        r.push_back(interp_text(g.get_output()));
        return r;
    });
    EXPECT_EQ(out[0], "alto|\\new|\\new");
    EXPECT_EQ(out[1], "tenor||1");
    EXPECT_EQ(out[2], "1");
    EXPECT_EQ(out[3], "1");
    EXPECT_EQ(out[4], "Voice|Voice = soprano");
    EXPECT_EQ(out[5], "(Voice \"alto\" #f \"\\\\new\" Score #f #t 2)");
    EXPECT_EQ(out[6], "1");
    EXPECT_EQ(out[7], "1");
    EXPECT_EQ(out[8], std::string("programming error: Invalid CreateContext event: Cannot create Voice context") +
                          CONTINUING + "programming error: create_context: can't locate newly created context" +
                          CONTINUING);
    EXPECT_EQ(out[9], "1");
    EXPECT_NE(out[10], "()"); // the score's performance
}

TEST(KestrunContext, OncePropertiesAreRestoredAfterTheStep) {
    auto out = on_interp([] {
        std::vector<std::string> r;
        // No own value in the voice (the score has one): unset again.
        r.push_back(run("(vd:run-translator (seq (note 1/4) (on-score (set-prop 'foo 3)) (set-prop 'foo 1 #t) "
                        "(probe 'a 'foo) (note 1/4) (probe 'b 'foo) (note 1/4)) midi) (heard-in-order)"));
        r.push_back(run("(clear-heard!) (vd:run-translator (seq (note 1/4) (set-prop 'foo 7) (set-prop 'foo 1 #t) "
                        "(probe 'a 'foo) (note 1/4) (probe 'b 'foo)) midi) (heard-in-order)"));
        return r;
    });
    for (const char* seen : {"(a 1)", "(b 3)"}) EXPECT_NE(out[0].find(seen), std::string::npos) << out[0];
    for (const char* seen : {"(a 1)", "(b 7)"}) EXPECT_NE(out[1].find(seen), std::string::npos) << out[1];
}

TEST(KestrunContext, RemovalOfFinishedContexts) {
    auto out = on_interp([] {
        return run("(define shapes '())"
                   "(vd:register-translator (lambda (c) (list (cons 'is-midi #t) (cons 'stop-translation-timestep "
                   "  (lambda (tr) (set! shapes (cons (list (now c) (tree c)) shapes)))))) 'Tree_probe)"
                   "(vd:output-def-set-variable! midi 'Score (vd:context-def-modify (vd:output-def-lookup midi 'Score)"
                   "  (vd:make-context-mod '((consists Tree_probe)))))"
                   "(define g (vd:run-translator (sim (in-context 'Staff \"a\" (sim (in-context 'Voice \"v\" (note 1/4)) "
                   "  (wait 1/2))) (in-context 'Staff \"b\" (note 1))) midi))"
                   "(list (reverse shapes) (tree g))");
    });
    // The voice goes after the step at 1/4; its staff, held by its own
    // music until 1/2, after that step; the other staff when the music
    // ends; the score stays.
    EXPECT_EQ(out, "(((0 ((\"a\" (\"v\")) (\"b\" (\"\")))) (1/4 ((\"a\" (\"v\")) (\"b\" (\"\")))) "
                   "(1/2 ((\"a\") (\"b\" (\"\")))) (1 ((\"b\" (\"\"))))) ((\"\")))");
}

TEST(KestrunContext, PropertiesAndFinalizations) {
    auto out = on_interp([] {
        std::vector<std::string> r;
        Context& g = fresh_global();
        Context* voice = *g.find_or_create_context(2, 0, KESTRUN_SYM("Voice"), "v", val::kNil);
        Context* staff = voice->parent;
        staff->set_property(KESTRUN_SYM("foo"), val::Value::integer(2));
        r.push_back(interp_text(voice->get_property(KESTRUN_SYM("foo"))));
        voice->unset_property(KESTRUN_SYM("foo"));
        r.push_back(interp_text(voice->get_property(KESTRUN_SYM("foo"))));
        r.push_back(stderr_of([&] { voice->set_property(KESTRUN_SYM("foo"), val::Value::str("x")); }));
        r.push_back(stderr_of([&] { voice->set_property(KESTRUN_SYM("zzz"), val::Value::integer(1)); }));
        Context* where = nullptr;
        val::Value value;
        voice->where_defined(KESTRUN_SYM("foo"), where, value);
        r.push_back(std::to_string(where == staff) + interp_text(value));
        // A finalization added while they run waits for the next step.
        kestrun_scheme::module::module_define(kestrun_scheme::module::current_module(), KESTRUN_SYM("voice"), voice->self);
        r.push_back(run("(define order '())"
                        "(define (note-call x) (set! order (cons x order)))"
                        "(define (again) (note-call 'again))"
                        "(define (add-again) (note-call 'add) (vd:context-set-property! g 'finalizations "
                        "  (cons (list again) (vd:context-property g 'finalizations))))"
                        "(vd:context-set-property! voice 'finalizations (list (list note-call 1) (list note-call 2)))"
                        "(vd:context-property voice 'finalizations)"));
        voice->add_finalization(interp_eval("(list add-again)"));
        voice->apply_finalizations();
        r.push_back(run("(list (reverse order) (vd:context-property g 'finalizations))"));
        r.push_back(run("(vd:context-set-property! voice 'finalizations (list (list note-call 3) "
                        "  (list (lambda () (error \"late\"))) (list note-call 4)))"));
        r.push_back(std::to_string(voice->apply_finalizations()) + run("'x"));
        r.push_back(run("(list (reverse order) (vd:context-property voice 'finalizations))"));
        return r;
    });
    EXPECT_EQ(out[0], "2");
    EXPECT_EQ(out[1], "2");
    EXPECT_EQ(out[2], "warning: the property 'foo' must be of type 'integer?', ignoring invalid value '\"x\"'\n");
    EXPECT_EQ(out[3], "warning: the property 'zzz' does not exist (perhaps a typing error)\n");
    EXPECT_EQ(out[4], "12");
    EXPECT_EQ(out[5], "((#<procedure note-call (x)> 1) (#<procedure note-call (x)> 2))");
    EXPECT_EQ(out[6], "((add 1 2) ((#<procedure again ()>)))");
    EXPECT_EQ(out[8], "0x");
    EXPECT_EQ(out[9], "((add 1 2 3) ())");
}

TEST(KestrunContext, MeasureQueries) {
    auto out = on_interp([] {
        std::vector<std::string> r;
        Context& g = fresh_global();
        Context* voice = *g.find_or_create_context(2, 0, KESTRUN_SYM("Voice"), "v", val::kNil);
        Context* staff = voice->parent;
        Context& c = *staff->parent;
        kestrun_scheme::module::module_define(kestrun_scheme::module::current_module(), KESTRUN_SYM("c"), c.self);
        run("(vd:context-set-property! c 'measureLength 3/4)"
            "(vd:context-set-property! c 'measurePosition (mom -1/4))"
            "(vd:context-set-property! c 'internalBarNumber 5)");
        r.push_back(ctx::measure_position(c).to_string() + " " + std::to_string(ctx::measure_number(c)));
        run("(vd:context-set-property! c 'meterScalingFactor 1/2) (vd:context-set-property! c 'measurePosition (mom 1/2))");
        r.push_back(ctx::scaled_measure_position(c, kestrun::rational::Rational(3, 4)).to_string());
        run("(vd:context-set-property! c 'measureLength +inf.0) (vd:context-set-property! c 'measurePosition (mom -1/4))");
        g.global->now_mom = kestrun::moment::Moment(kestrun::rational::Rational(5, 2));
        r.push_back(ctx::measure_position(c).to_string());
        std::string zero;
        r.push_back(stderr_of([&] { zero = ctx::measure_position_with_length(c, kestrun::rational::Rational()).to_string(); }));
        r.push_back(zero);
        // Melisma: a context with children is busy when all of them are.
        Context* second = *staff->find_or_create_context(2, -1, KESTRUN_SYM("Voice"), "w", val::kNil);
        run("(vd:context-set-property! c 'melismaBusyProperties '(busyA busyB))");
        voice->set_property(KESTRUN_SYM("busyB"), val::kTrue);
        r.push_back(std::to_string(ctx::melisma_busy(*staff)));
        second->set_property(KESTRUN_SYM("busyA"), val::kTrue);
        r.push_back(std::to_string(ctx::melisma_busy(*staff)));
        r.push_back(std::to_string(ctx::break_allowed(*voice)));
        c.set_property(KESTRUN_SYM("forbidBreak"), val::kTrue);
        r.push_back(std::to_string(ctx::break_allowed(*voice)));
        c.set_property(KESTRUN_SYM("forceBreak"), val::kTrue);
        r.push_back(std::to_string(ctx::break_allowed(*voice)));
        run("(vd:context-set-property! c 'middleCClefPosition -6) (vd:context-set-property! c 'middleCOffset 2)"
            "(vd:set-middle-C! c)");
        r.push_back(run("(vd:context-property c 'middleCPosition)"));
        run("(vd:context-set-property! c 'middleCCuePosition 4) (vd:set-middle-C! c)");
        r.push_back(run("(vd:context-property c 'middleCPosition)"));
        r.push_back(std::to_string(ctx::check_repeat_count_visibility(c, val::Value::integer(3))));
        run("(vd:context-set-property! c 'repeatCountVisibility (lambda (n c) (> n 2)))");
        r.push_back(std::to_string(ctx::check_repeat_count_visibility(c, val::Value::integer(3))) +
                    std::to_string(ctx::check_repeat_count_visibility(c, val::Value::integer(2))));
        return r;
    });
    EXPECT_EQ(out[0], "1/2 4");
    EXPECT_EQ(out[1], "1/4");
    EXPECT_EQ(out[2], "5/2");
    EXPECT_EQ(out[3], "programming error: cannot divide by zero measure length\ncontinuing, cross fingers\n");
    EXPECT_EQ(out[4], "0");
    EXPECT_EQ(out[5], "0");
    EXPECT_EQ(out[6], "1");
    EXPECT_EQ(out[7], "1");
    EXPECT_EQ(out[8], "0");
    EXPECT_EQ(out[9], "1");
    EXPECT_EQ(out[10], "-4");
    EXPECT_EQ(out[11], "6");
    EXPECT_EQ(out[12], "0");
    EXPECT_EQ(out[13], "10");
}

} // namespace
