// Translator groups: building a context's translators from its definition,
// their order, the kinds' filters, Scheme-defined engravers and the
// translator registry.

#include <gtest/gtest.h>

#include "engraver/scheme_engraver.hpp"
#include "interp_support.hpp"
#include "scheme/printer.hpp"

namespace {

using kestrun::interp_test::on_interp;
using kestrun::interp_test::run;
using kestrun::scheme_engraver::SchemeEngraver;
namespace val = kestrun_scheme::value;

// Named engravers that log their initialization; B2 must be last, D is a
// layout-only engraver.
constexpr const char* NAMED_ENGRAVERS =
    "(define (named name . more) (append (list (cons 'is-midi #t) (cons 'initialize (lambda (tr) (hear! name)))) "
    "  more))"
    "(for-each (lambda (n) (vd:register-translator (named n) n)) '(A B C))"
    "(vd:register-translator (named 'B2 (cons 'must-be-last #t)) 'B2)"
    "(vd:register-translator (list (cons 'initialize (lambda (tr) (hear! 'D)))) 'D)"
    "(vd:register-translator (lambda (c) '()) 'Empty)"
    "(vd:register-translator (lambda (c) 5) 'Five)"
    "(define plain-voice (vd:output-def-lookup midi 'Voice))"
    "(define (voice-with . mods)"
    "  (vd:output-def-set-variable! midi 'Voice (vd:context-def-modify plain-voice"
    "    (vd:make-context-mod (cons '(remove Voice_recorder) mods))))"
    "  (clear-heard!)"
    "  (vd:run-translator (note 1/4) midi)"
    "  (filter (lambda (e) (not (eq? (car e) 'staff))) (heard-in-order)))";

TEST(KestrunTranslatorGroup, OrderFiltersAndUnknownNames) {
    const std::vector<std::pair<const char*, const char*>> cases = {
        {NAMED_ENGRAVERS, "#<unspecified>"},
        // The translator list (A B C), written consists C, B, A.
        {"(voice-with '(consists C) '(consists B) '(consists A))", "((C) (B) (A))"},
        {"(voice-with '(consists C) '(consists B2) '(consists A))", "((C) (A) (B2))"},
        // A layout engraver has no place in a performer group; an empty
        // engraver made by a procedure does nothing.
        {"(voice-with '(consists D) '(consists Empty) '(consists A))", "((A))"},
        {"(voice-with '(consists Nope) '(consists Five) '(consists A))",
         "((A)) | warning: cannot find: `Five'\nwarning: unknown translator: `Nope'\nwarning: cannot find: `Nope'\n"},
        {"(map vd:translator-name (filter pair? (vd:get-all-translators)))", "(A B C B2 D)"},
        {"(map vd:translator-name (filter procedure? (vd:get-all-translators)))",
         "(Timing_translator Mark_tracking_translator Staff_recorder Voice_recorder Timing_probe Empty Five)"},
        {"(vd:translator-description (car (vd:get-all-translators)))",
         "(\"Keeps the bar numbers, the measure position and the time signature of a score.\")"},
        {"(vd:register-translator named 'A) (vd:translator-name named)", "A"},
        {"(vd:translator-name 5)", "ERROR wrong-type-arg: In procedure vd:translator-name: Wrong type argument in "
                                   "position 1 (expecting translator definition): 5"},
        {"(vd:register-translator 5 'X)", "ERROR wrong-type-arg: In procedure vd:register-translator: Wrong type "
                                          "argument in position 1 (expecting translator creator): 5"},
        {"(vd:register-translator '(1) \"X\")", "ERROR wrong-type-arg: In procedure vd:register-translator: Wrong "
                                               "type argument in position 2 (expecting symbol): \"X\""},
        {"(vd:register-translator '(1) 'X '(a . b))", "ERROR wrong-type-arg: In procedure vd:register-translator: "
                                                     "Wrong type argument in position 3 (expecting list): (a . b)"},
        {"((car (vd:get-all-translators)) 1 2)", "ERROR wrong-number-of-args: Wrong number of arguments to "
                                                 "#<Translator_creator Timing_translator>"},
        {"((car (vd:get-all-translators)) 1)", "ERROR wrong-type-arg: In procedure Timing_translator: Wrong type "
                                               "argument in position 1 (expecting Context): 1"},
    };
    EXPECT_INTERP_CASES(cases);
}

TEST(KestrunTranslatorGroup, WalkOrder) {
    // Initialization runs down the tree, finalization and the time-step
    // operations up.
    auto out = on_interp([] { return run("(vd:run-translator (note 1/4) midi) (heard-in-order)"); });
    EXPECT_EQ(out, "((staff initialize 0) (voice initialize 0) (staff note 0) (voice note 0) (voice pre 0) "
                   "(staff pre 0) (voice process 0) (staff process 0) (voice stop 0) (staff stop 0) "
                   "(voice start 1/4) (staff start 1/4) (voice pre 1/4) (staff pre 1/4) (voice process 1/4) "
                   "(staff process 1/4) (voice stop 1/4) (staff stop 1/4) (voice finalize 1/4) "
                   "(staff finalize 1/4))");
}

TEST(KestrunTranslatorGroupDeathTest, UnknownGroupTypeEndsTheRun) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(on_interp([] {
                    kestrun_scheme::eval::eval_str("(vd:output-def-set-variable! midi 'Voice (vd:context-def-modify (vd:output-def-lookup midi "
                        "'Voice) (vd:make-context-mod '((translator-type Nope_group)))))"
                        "(vd:run-translator (note 1/4) midi)");
                    return 0;
                }),
                ::testing::ExitedWithCode(1),
                "fatal error: Couldn't find translator type Nope_group \\(should be Engraver_group, Performer_group, "
                "Score_engraver or Score_performer\\)");
}

TEST(KestrunSchemeEngraver, ReadingTheAlist) {
    auto out = on_interp([] {
        std::vector<std::string> r;
        auto engraver = [](const char* alist) { return SchemeEngraver(kestrun_scheme::eval::eval_str(alist)); };
        auto flags = [](const SchemeEngraver& e) {
            return std::to_string(e.is_layout()) + std::to_string(e.is_midi()) + std::to_string(e.must_be_last());
        };
        r.push_back(flags(engraver("'()")));
        r.push_back(flags(engraver("'((is-midi . #t))")));
        r.push_back(flags(engraver("'((is-midi . #t) (is-layout . #t) (must-be-last . #t))")));
        r.push_back(flags(engraver("'((is-layout . 1))")));
        r.push_back(flags(engraver("'((is-midi . 1) (is-midi . #t))")));
        run("(define (P . x) 'p) (define (Q . x) 'q) (define (R . x) 'r)");
        SchemeEngraver e = engraver("(list (list 'listeners (cons 'note-event P) (cons 'rest-event Q) 5 (cons 'x 1))"
                                    " (list 'acknowledgers (cons 'stem-interface P) (cons \"note-head-interface\" Q)"
                                    "  (cons 'stem-interface R)) (cons 'process-music 1))");
        r.push_back(kestrun_scheme::printer::write_string(val::Value::list(
            {val::car(val::car(e.listener_list())), val::car(val::car(val::cdr(e.listener_list())))})));
        r.push_back(kestrun_scheme::printer::write_string(e.get_acknowledger(KESTRUN_SYM("stem-interface"), -1)));
        r.push_back(kestrun_scheme::printer::write_string(e.get_acknowledger(KESTRUN_SYM("stem-interface"), 1)));
        r.push_back(std::to_string(e.process_music_hook.has_value()));
        return r;
    });
    EXPECT_EQ(out[0], "100");
    EXPECT_EQ(out[1], "010");
    EXPECT_EQ(out[2], "111");
    EXPECT_EQ(out[3], "000");
    EXPECT_EQ(out[4], "100");
    EXPECT_EQ(out[5], "(rest-event note-event)");
    EXPECT_EQ(out[6], "#<procedure R x>");
    EXPECT_EQ(out[7], "#<undefined>");
    EXPECT_EQ(out[8], "0");
}

} // namespace
