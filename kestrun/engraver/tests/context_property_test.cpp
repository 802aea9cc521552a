// Grob property stacks, lists of property operations and nested alists.

#include <gtest/gtest.h>

#include "engraver/context.hpp"
#include "engraver/context_property.hpp"
#include "engraver/nested_property.hpp"
#include "interp_support.hpp"
#include "scheme/printer.hpp"

namespace {

using kestrun::interp_test::on_interp;
using kestrun::interp_test::run;
namespace val = kestrun_scheme::value;
namespace np = kestrun::nested_property;

using kestrun::interp_test::interp_text;
using kestrun::interp_test::interp_eval;

// A global context whose definition describes NoteHead and Stem, with a
// voice v below its staff s and score c.
constexpr const char* GROB_SETUP =
    "(vd:output-def-set-variable! midi 'Global (vd:context-def-modify (vd:output-def-lookup midi 'Global) "
    "  (vd:make-context-mod (list (list 'grob-descriptions "
    "    '((NoteHead (color . red) (details (x . 0) (y . 2))) (Stem (length . 7))))))))"
    "(define g (vd:make-global-context midi)) (vd:make-global-translator g) 'ok";

TEST(KestrunGrobProperties, OverridesAndReverts) {
    auto out = on_interp([] {
        std::vector<std::string> r;
        r.push_back(run(GROB_SETUP));
        kestrun::context::Context* g = kestrun::context::as_context(interp_eval("g"));
        kestrun::context::Context* v = *g->find_or_create_context(2, 0, KESTRUN_SYM("Voice"), "v", val::kNil);
        auto& mod = kestrun_scheme::module::current_module;
        kestrun_scheme::module::module_define(mod(), KESTRUN_SYM("v"), v->self);
        kestrun_scheme::module::module_define(mod(), KESTRUN_SYM("s"), v->parent->self);
        r.push_back(run("(vd:context-grob-definition v 'NoteHead)"));
        // Override then revert leaves nothing in the staff.
        r.push_back(run("(vd:context-pushpop-property s 'NoteHead 'color 'blue) (vd:context-grob-definition v 'NoteHead)"));
        r.push_back(run("(vd:context-pushpop-property s 'NoteHead 'color)"
                        "(list (eq? (vd:context-property-where-defined s 'NoteHead) g) "
                        "(cdr (assq 'color (vd:context-grob-definition v 'NoteHead))))"));
        // Two overrides: a revert removes only the newest.
        r.push_back(run("(vd:context-pushpop-property s 'NoteHead 'color 'blue) (vd:context-pushpop-property s "
                        "'NoteHead 'color 'green) (vd:context-pushpop-property s 'NoteHead 'color) "
                        "(cdr (assq 'color (vd:context-grob-definition v 'NoteHead)))"));
        // A nested override adds to the details alist; the voice's own
        // override is re-based when the staff changes its description.
        r.push_back(run("(vd:context-mod-apply! v (vd:make-context-mod '((push NoteHead 1 details x))))"
                        "(vd:context-pushpop-property s 'NoteHead 'color 'pink)"
                        "(vd:context-grob-definition v 'NoteHead)"));
        r.push_back(run("(vd:context-pushpop-property v 'NoteHead 'color 5)"));
        // Temporary overrides and reverts are undone exactly.
        kestrun::context_property::GrobPropertyInfo stem(*v->parent, KESTRUN_SYM("Stem"));
        stem.push(interp_eval("'(length)"), val::Value::integer(8));
        val::Value marker = stem.temporary_override(interp_eval("'(length)"), val::Value::integer(9));
        r.push_back(interp_text(stem.updated()));
        stem.matched_pop(marker);
        r.push_back(interp_text(stem.updated()));
        val::Value hidden = stem.temporary_revert(interp_eval("'(length)"));
        r.push_back(interp_text(stem.updated()));
        stem.matched_pop(hidden);
        r.push_back(interp_text(stem.updated()));
        r.push_back(interp_text(stem.temporary_revert(interp_eval("'(nothing)"))));
        r.push_back(kestrun::engine_test::stderr_of([&] { stem.pop(interp_eval("'(\"x\")")); }));
        return r;
    });
    EXPECT_EQ(out[0], "ok");
    EXPECT_EQ(out[1], "((color . red) (details (x . 0) (y . 2)))");
    EXPECT_EQ(out[2], "((color . blue) (color . red) (details (x . 0) (y . 2)))");
    EXPECT_EQ(out[3], "(#t red)");
    EXPECT_EQ(out[4], "blue");
    EXPECT_EQ(out[5], "((details (x . 1) (x . 0) (y . 2)) (color . pink) (color . blue) (color . red) (details (x . 0) "
                      "(y . 2)))");
    EXPECT_EQ(out[6], "#<unspecified> | warning: the property 'color' must be of type 'symbol?', ignoring invalid "
                      "value '5'\n");
    EXPECT_EQ(out[7], "((length . 9) (length . 8) (length . 7))");
    EXPECT_EQ(out[8], "((length . 8) (length . 7))");
    EXPECT_EQ(out[9], "((length . 7))");
    EXPECT_EQ(out[10], "((length . 8) (length . 7))");
    EXPECT_EQ(out[11], "()");
    EXPECT_EQ(out[12], "programming error: Grob property path should be list of symbols.\ncontinuing, cross fingers\n");
}

TEST(KestrunGrobProperties, PropertyOperationLists) {
    const std::vector<std::pair<const char*, const char*>> cases = {
        {GROB_SETUP, "ok"},
        {"(define called '())"
         "(define (f . args) (set! called args))"
         "(vd:context-mod-apply! g (vd:make-context-mod (list '(push Stem 5 length) '(pop Stem length) "
         "(list 'apply f 1 2) '(frobnicate x) '(assign foo \"bad\") '(assign bar 4) '(unset bar) '(assign foo 3))))"
         "(list (vd:context-grob-definition g 'Stem) (length called) (cdr called) (vd:context-property g 'foo) "
         "(vd:context-property g 'bar 'none))",
         "(((length . 7)) 3 (1 2) 3 none) | warning: the property 'foo' must be of type 'integer?', ignoring invalid "
         "value '\"bad\"'\n"},
        {"(vd:context-mod-apply! g (vd:make-context-mod '((push Stem))))",
         "ERROR wrong-type-arg: In procedure car: Wrong type argument in position 1: ()"},
        {"(vd:make-grob-properties 5)", "ERROR wrong-type-arg: In procedure vd:make-grob-properties: Wrong type "
                                        "argument in position 1 (expecting list): 5"},
    };
    EXPECT_INTERP_CASES(cases);
}

TEST(KestrunNestedProperty, GroupsMarkersAndErrors) {
    auto out = kestrun_scheme::run([] {
        std::vector<std::string> r;
        // Two path entries of one property both apply, the one nearest the
        // head last; a marked entry counts as what it holds.
        r.push_back(interp_text(np::nalist_to_alist(interp_eval("'(((details x) . 2) ((details x) . 1) (details))"), 2)));
        r.push_back(interp_text(np::nalist_to_alist(interp_eval("'((#t (details x) . 2))"), 1)));
        r.push_back(interp_text(np::nested_property(interp_eval("'((a . 1))"), val::kNil, val::kFalse)));
        r.push_back(interp_text(np::nested_property_alist(val::kNil, val::Value::integer(1), val::kNil)));
        return r;
    });
    EXPECT_EQ(out[0], "((details (x . 2) (x . 1)) (details))");
    EXPECT_EQ(out[1], "((details (x . 2)))");
    EXPECT_EQ(out[2], "((a . 1))");
    EXPECT_EQ(out[3], "FAILED");
}

} // namespace
