// Context definitions, modification lists and accepted-children sets.

#include <gtest/gtest.h>

#include "engraver/context_def.hpp"
#include "engraver/output_def.hpp"
#include "interp_support.hpp"
#include "scheme/printer.hpp"

namespace {

using kestrun::context_def::ContextDef;
using kestrun::context_def::ContextMod;
using kestrun::interp_test::make_def;
using kestrun::interp_test::on_interp;
using kestrun::interp_test::run;
namespace val = kestrun_scheme::value;

constexpr const char* UNKNOWN_TAG = "programming error: unknown context mod tag\ncontinuing, cross fingers\n";

using kestrun::interp_test::interp_text;

TEST(KestrunContextDef, ModificationsThroughScheme) {
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"(define (modded def . mods) (vd:context-def-modify def (vd:make-context-mod mods)))"
         "(define global (vd:output-def-lookup midi 'Global)) (define score (vd:output-def-lookup midi 'Score))"
         "(vd:context-def? global)",
         "#t"},
        // The latest consists of a name decides its place: most recent first.
        {"(vd:context-def-lookup (modded global '(consists A) '(consists B) '(remove A) '(consists A)) 'consists)",
         "(A B)"},
        {"(vd:context-def-lookup (modded global '(consists \"A\") '(consists B) '(remove \"B\")) 'consists)", "(A)"},
        // accepts goes behind the default child, denies of the default child
        // leaves a bottom context, default-child moves to the front.
        {"(vd:context-def-lookup (modded global '(accepts \"Staff\") '(accepts Voice)) 'accepts)", "(Score Voice Staff)"},
        {"(define d (modded global '(accepts Staff) '(denies Score)))"
         "(list (vd:context-def-lookup d 'accepts) (vd:context-def-lookup d 'default-child 'none))",
         "((Staff) none)"},
        {"(vd:context-def-lookup (modded global '(accepts Staff) '(default-child Staff)) 'accepts)", "(Staff Score)"},
        {"(vd:context-def-lookup (modded global '(alias Foo) '(alias \"Bar\")) 'aliases)", "(Bar Foo)"},
        {"(vd:context-def-lookup (modded global '(context-name Ding)) 'context-name)", "Ding"},
        {"(vd:context-def-lookup score 'group-type)", "Score_performer"},
        {"(length (vd:context-def-lookup score 'property-ops))", "4"},
        {"(vd:context-def-lookup global 'nothing 7)", "7"},
        {"(vd:context-def-lookup global 'aliases)", "()"},
        // The original is left as it was.
        {"(modded global '(accepts Foo) '(consists A))"
         "(list (vd:context-def-lookup global 'accepts) (vd:context-def-lookup global 'consists))",
         "((Score) ())"},
        {"(map car (vd:context-def-lookup global 'nothing-here '((a . 1))))", "(a)"},
        {"(vd:output-def-lookup midi 'Staff)", "#<Context_def Staff >"},
        {"(vd:make-context-mod '((consists A) (remove B)))", "#<Context_mod ((consists A) (remove B))>"},
        {"(map car (vd:output-find-context-def midi))", "(Voice Staff Score Global)"},
        {"(map car (vd:output-find-context-def midi 'Lower))", "(Staff)"},
        {"(map car (vd:output-find-context-def midi 'Bottom))", "(Voice)"},
        {"(map car (vd:output-description midi))", "(Voice Staff Score Global)"},
        {"(assq 'default-child (cdr (assq 'Staff (vd:output-description midi))))", "(default-child . Voice)"},
        {"(let ((m (vd:make-context-mod))) (vd:add-context-mod m 'a) (vd:add-context-mod m 'b) "
         "(vd:add-context-mod m 'c) (vd:get-context-mods m))",
         "(a b c)"},
        {"(vd:context-mod? (vd:make-context-mod))", "#t"},
        {"(vd:context-def-modify global (vd:make-context-mod '((frobnicate x))))",
         std::string("#<Context_def Global > | ") + UNKNOWN_TAG},
        {"(vd:context-def-lookup 1 'x)", "ERROR wrong-type-arg: In procedure vd:context-def-lookup: Wrong type "
                                         "argument in position 1 (expecting Context_def): 1"},
        {"(vd:context-def-lookup global \"x\")", "ERROR wrong-type-arg: In procedure vd:context-def-lookup: Wrong "
                                                 "type argument in position 2 (expecting symbol): \"x\""},
        {"(vd:context-def-modify global '((consists A)))", "ERROR wrong-type-arg: In procedure "
                                                            "vd:context-def-modify: Wrong type argument in position 2 "
                                                            "(expecting Context_mod): ((consists A))"},
        {"(vd:make-context-mod '(a . b))", "ERROR wrong-type-arg: In procedure vd:make-context-mod: Wrong type "
                                           "argument in position 1 (expecting list): (a . b)"},
        {"(vd:output-find-context-def midi \"Staff\")", "ERROR wrong-type-arg: In procedure "
                                                        "vd:output-find-context-def: Wrong type argument in position "
                                                        "2 (expecting symbol): \"Staff\""},
    };
    EXPECT_INTERP_CASES(cases);
}

TEST(KestrunContextDef, TranslatorListAndAlist) {
    auto out = on_interp([] {
        std::vector<std::string> r;
        ContextDef* d = make_def("((consists X) (consists Y))");
        // The user's modifications come last: remove X wins over the consists.
        r.push_back(interp_text(d->translator_names(val::Value::list(
            {val::Value::list({KESTRUN_SYM("remove"), KESTRUN_SYM("X")}),
             val::Value::list({KESTRUN_SYM("consists"), val::Value::str("Z")}), KESTRUN_SYM("junk")}))));
        ContextDef* fresh = ContextDef::make();
        r.push_back(interp_text(fresh->to_alist()));
        ContextDef* copy = d->clone_def();
        copy->add_context_mod(val::Value::list({KESTRUN_SYM("accepts"), KESTRUN_SYM("Q")}));
        r.push_back(interp_text(d->acceptance.accepted) + " " + interp_text(copy->acceptance.accepted));
        r.push_back(kestrun::engine_test::stderr_of([&] { d->add_context_mod(val::Value::list({KESTRUN_SYM("consists")})); }));
        return r;
    });
    EXPECT_EQ(out[0], "(Z Y)");
    EXPECT_EQ(out[1], "((grob-descriptions) (context-name . #{}#) (property-ops) (accepts) (aliases) (description) "
                      "(consists))");
    EXPECT_EQ(out[2], "() (Q)");
    EXPECT_EQ(out[3], UNKNOWN_TAG);
}

TEST(KestrunContextDef, PathsBetweenTypes) {
    auto out = on_interp([] {
        std::vector<std::string> r;
        kestrun::output_def::OutputDef* midi =
            kestrun::output_def::as_output_def(kestrun_scheme::eval::eval_str("midi"));
        ContextDef* score = kestrun::context_def::find_context_def(*midi, KESTRUN_SYM("Score"));
        auto names = [](const std::vector<ContextDef*>& path) {
            std::string s;
            for (ContextDef* d : path) s += (s.empty() ? "" : " ") + interp_text(d->context_name);
            return "[" + s + "]";
        };
        auto path = [&](const char* type) {
            return names(score->path_to_acceptable_context(val::intern(type), *midi, score->acceptance.accepted));
        };
        r.push_back(path("Voice"));
        r.push_back(path("Lower"));
        r.push_back(path("Bottom"));
        r.push_back(path("Nothing"));
        r.push_back(names(ContextDef::path_to_bottom_context(*midi, KESTRUN_SYM("Score"))));
        // A definition that accepts itself does not make the search loop.
        ContextDef* loop = make_def("((context-name Loop) (accepts Loop) (accepts Staff))");
        kestrun_scheme::module::module_define(midi->scope, KESTRUN_SYM("Loop"), loop->self);
        r.push_back(names(loop->path_to_acceptable_context(KESTRUN_SYM("Voice"), *midi, loop->acceptance.accepted)));
        r.push_back(names(loop->path_to_acceptable_context(KESTRUN_SYM("Nothing"), *midi, loop->acceptance.accepted)));
        // Broken default-child chains warn and give no path.
        ContextDef* cycle = make_def("((context-name Cycle) (default-child Cycle))");
        kestrun_scheme::module::module_define(midi->scope, KESTRUN_SYM("Cycle"), cycle->self);
        r.push_back(kestrun::engine_test::stderr_of([&] { ContextDef::path_to_bottom_context(*midi, KESTRUN_SYM("Cycle")); }));
        r.push_back(kestrun::engine_test::stderr_of([&] { ContextDef::path_to_bottom_context(*midi, KESTRUN_SYM("Gone")); }));
        return r;
    });
    EXPECT_EQ(out[0], "[Staff Voice]");
    EXPECT_EQ(out[1], "[Staff]");
    EXPECT_EQ(out[2], "[Staff Voice]");
    EXPECT_EQ(out[3], "[]");
    EXPECT_EQ(out[4], "[Score Staff Voice]");
    EXPECT_EQ(out[5], "[Staff Voice]");
    EXPECT_EQ(out[6], "[]");
    EXPECT_EQ(out[7], "warning: default child context begins a cycle: Cycle\n");
    EXPECT_EQ(out[8], "warning: cannot create default child context: Gone\n");
}

TEST(KestrunContextMod, ListOperations) {
    auto out = kestrun_scheme::run([] {
        std::vector<std::string> r;
        ContextMod* m = ContextMod::make();
        for (const char* s : {"a", "b", "c"}) m->add_context_mod(val::intern(s));
        m->add_context_mods(val::Value::list({KESTRUN_SYM("d"), KESTRUN_SYM("e")}));
        r.push_back(interp_text(m->get_mods()));
        ContextMod* copy = m->copy();
        copy->add_context_mod(KESTRUN_SYM("f"));
        r.push_back(interp_text(m->get_mods()) + " " + interp_text(copy->get_mods()));
        r.push_back(interp_text(ContextMod::from_list(val::Value::list({KESTRUN_SYM("x"), KESTRUN_SYM("y")}))->get_mods()));
        r.push_back(interp_text(ContextMod::from_list(val::cons(KESTRUN_SYM("x"), KESTRUN_SYM("y")))->get_mods()));
        return r;
    });
    EXPECT_EQ(out[0], "(a b c d e)");
    EXPECT_EQ(out[1], "(a b c d e) (a b c d e f)");
    EXPECT_EQ(out[2], "(x y)");
    EXPECT_EQ(out[3], "()");
}

} // namespace
