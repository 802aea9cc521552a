// Output definitions (variables through the parent chain, copies, paper
// normalisation) and the anonymous modules that hold their variables.

#include <gtest/gtest.h>

#include "engine_support.hpp"
#include "engraver/output_def.hpp"
#include "scheme/module.hpp"

namespace val = kestrun_scheme::value;
namespace mod = kestrun_scheme::module;
using kestrun::engine_test::on_engine;
using kestrun::output_def::OutputDef;
using kestrun_scheme::scheme_test::Case;
using val::Value;

namespace {

// (paper name value ...) normalises a definition with those settings and
// answers its left margin, right margin and line width.
void define_paper_helpers() {
    mod::defprim("test-normalize!", 1, 0, false, [](const Value* a, std::size_t) -> Value {
        kestrun::output_def::as_output_def(a[0])->normalize();
        return a[0];
    });
    kestrun_scheme::eval::eval_str(
        "(define (paper . settings)"
        "  (let ((d (vd:make-output-def)))"
        "    (let loop ((s settings))"
        "      (if (pair? s) (begin (vd:output-def-set-variable! d (car s) (cadr s)) (loop (cddr s)))))"
        "    (test-normalize! d)"
        "    (map (lambda (k) (vd:output-def-lookup d k 'unset)) '(left-margin right-margin line-width))))"
        "(define one-sided '(paper-width 210 left-margin-default-scaled 15 right-margin-default-scaled 15))"
        "(define two-sided '(two-sided #t paper-width 210 outer-margin-default-scaled 20 "
        "  inner-margin-default-scaled 10))"
        "(define (fresh-module) (vd:output-def-scope (vd:make-output-def)))");
}

} // namespace

TEST(KestrunOutputDef, NormalisingThePaper) {
    const std::vector<Case> cases = {
        {"(apply paper one-sided)", "(15.0 15.0 180.0)"},
        {"(apply paper 'line-width 160 one-sided)", "(25.0 25.0 160.0)"},
        {"(apply paper 'right-margin 20 'line-width 160 one-sided)", "(30.0 20.0 160.0)"},
        {"(apply paper 'left-margin 10 'line-width 160 one-sided)", "(10.0 40.0 160.0)"},
        {"(apply paper 'left-margin 10 one-sided)", "(10.0 15.0 185.0)"},
        {"(apply paper 'binding-offset 5 two-sided)", "(20.0 15.0 175.0)"},
        {"(apply paper 'binding-offset 5 'line-width 150 two-sided)", "(30.0 30.0 150.0)"},
        {"(apply paper 'binding-offset 5 'inner-margin 12 'line-width 150 two-sided)", "(43.0 17.0 150.0)"},
        {"(apply paper 'two-sided 1 'binding-offset 5 one-sided)", "(15.0 15.0 180.0)"}, // 1 is not #t
        {"(apply paper 'left-margin 'wide one-sided)", "(0.0 15.0 195.0)"},             // no number counts as 0
        {"(apply paper 'check-consistency #t 'left-margin 100 'right-margin 100 'line-width 100 one-sided)",
         "(15.0 15.0 180.0) | warning: margins do not fit with line-width, setting default values\n"},
        {"(apply paper 'check-consistency #t 'left-margin 20 'line-width 200 one-sided)",
         "(15.0 15.0 180.0) | warning: systems run off the page due to improper paper settings, setting default "
         "values\n"},
        {"(apply paper 'check-consistency 1 'left-margin 20 'line-width 200 one-sided)", "(20.0 -10.0 200.0)"},
        {"(paper 'paper-width 210 'left-margin-default-scaled 15)",
         "(unset unset unset) | programming error: called normalize () on paper with missing settings\ncontinuing, "
         "cross fingers\n"},
    };
    EXPECT_ENGINE_CASES_AND_STDERR(cases, define_paper_helpers);
}

TEST(KestrunOutputDef, VariablesCopiesAndPrimitives) {
    const std::vector<Case> cases = {
        {"(define d (vd:make-output-def))", "#<unspecified>"},
        {"(list d (vd:output-def? d) (vd:output-def? 1) (equal? d d) (equal? d (vd:make-output-def)))",
         "(#< Output_def> #t #f #t #f)"},
        {"(vd:output-def-set-variable! d 'staff-space 1.5)", "#<unspecified>"},
        {"(list (vd:output-def-lookup d 'staff-space) (vd:output-def-lookup d 'absent) (vd:output-def-lookup d "
         "'absent 7) (vd:output-def-parent d) (vd:output-def-parent d 'none))",
         "(1.5 () 7 () none)"},
        // The scope sees what (vd) exports.
        {"(begin (module-define! (resolve-module '(vd)) 'from-vd 3) (vd:output-def-lookup d 'from-vd))", "()"},
        {"(begin (module-export! (resolve-module '(vd)) '(from-vd)) (vd:output-def-lookup d 'from-vd))", "3"},
        {"(list (vd:paper-get-number d 'staff-space) (vd:paper-get-number d 'from-vd))", "(1.5 3.0)"},
        {"(vd:paper-get-number d 'absent)", "ERROR wrong-type-arg: Wrong type (expecting real number): #<undefined>"},
        {"(begin (vd:output-def-set-variable! d 'name 'x) (vd:paper-get-number d 'name))",
         "ERROR wrong-type-arg: Wrong type (expecting real number): x"},
        // A copy has its own scope.
        {"(define c (vd:output-def-clone d))", "#<unspecified>"},
        {"(begin (vd:output-def-set-variable! c 'staff-space 2) (list (vd:output-def-lookup c 'staff-space) "
         "(vd:output-def-lookup d 'staff-space) (eq? (vd:output-def-scope c) (vd:output-def-scope d))))",
         "(2 1.5 #f)"},
        {"(vd:output-def-lookup d \"x\")", "ERROR wrong-type-arg: In procedure vd:output-def-lookup: Wrong type "
                                           "argument in position 2 (expecting symbol): \"x\""},
        {"(vd:output-def-scope 1)", "ERROR wrong-type-arg: In procedure vd:output-def-scope: Wrong type argument in "
                                    "position 1 (expecting Output_def): 1"},
        {"(vd:paper-get-number 1 'x)", "ERROR wrong-type-arg: In procedure vd:paper-get-number: Wrong type argument "
                                       "in position 1 (expecting Output_def): 1"},
    };
    EXPECT_ENGINE_CASES_AND_STDERR(cases, define_paper_helpers);
}

TEST(KestrunOutputDef, ParentChainAndLineDimensions) {
    auto out = on_engine([] {
        std::vector<std::string> r;
        OutputDef* parent = OutputDef::make();
        OutputDef* child = OutputDef::make();
        child->parent = parent;
        Value x = val::intern("x");
        mod::module_define(parent->scope, x, Value::fixnum(1));
        mod::module_define(child->scope, x, val::kUndefined); // counts as absent
        r.push_back(kestrun_scheme::printer::write_string(child->lookup_variable(x).value_or(val::kFalse)));
        r.push_back(child->c_variable("y") ? "found" : "absent");
        OutputDef* copy = child->clone_def();
        r.push_back(copy->parent == nullptr ? "no parent" : "parent");
        r.push_back(copy->lookup_variable(x) ? "found" : "absent"); // the undefined binding is not copied

        mod::module_define(child->scope, val::intern("line-width"), Value::real(150));
        mod::module_define(parent->scope, val::intern("indent"), Value::real(10));
        mod::module_define(parent->scope, val::intern("short-indent"), Value::real(2));
        auto first = kestrun::output_def::line_dimension_interval(*child, false);
        auto later = kestrun::output_def::line_dimension_interval(*child, true);
        r.push_back(std::to_string(first->low) + " " + std::to_string(first->high) + " " + std::to_string(later->low));
        r.push_back(kestrun::output_def::line_dimension_interval(*parent, true) ? "interval" : "no line width");
        return r;
    });
    const std::vector<std::string> expected = {"1", "absent", "no parent", "absent",
                                               "10.000000 150.000000 2.000000", "no line width"};
    EXPECT_EQ(out, expected);
}

TEST(KestrunVdModule, CopiesListingsAndLookups) {
    const std::vector<Case> cases = {
        {"(define m1 (fresh-module))", "#<unspecified>"},
        {"(define m2 (fresh-module))", "#<unspecified>"},
        {"(vd:module->alist m1)", "()"}, // the bindings of used modules are left out
        {"(begin (module-define! m1 'a #f) (module-define! m2 'a 3) (module-define! m2 'b 4) (module-add! m2 'u "
         "(make-undefined-variable)) (vd:module->alist m2))",
         "((b . 4) (a . 3)) | programming error: unbound variable in module\ncontinuing, cross fingers\n"},
        {"(list (vd:modules-lookup (list m1 m2) 'a) (vd:modules-lookup (list m2 m1) 'a) (vd:modules-lookup (list "
         "m1 m2) 'b) (vd:modules-lookup (list m1 m2) 'nowhere) (vd:modules-lookup (list m1) 'nowhere 'd) "
         "(vd:modules-lookup 5 'a 'd))",
         "(#f 3 4 #f d d)"},
        {"(vd:modules-lookup (list m1 5) 'nowhere)", "ERROR wrong-type-arg: In procedure module-variable: Wrong type "
                                                     "argument in position 1: 5"},
        {"(define m3 (fresh-module))", "#<unspecified>"},
        {"(begin (vd:module-copy m3 m2) (list (module-ref m3 'a) (module-ref m3 'b) (module-bound? m3 'u)))",
         "(3 4 #f)"},
        {"(vd:module-copy m3 5)", "ERROR wrong-type-arg: In procedure vd:module-copy: Wrong type argument in position "
                                  "2 (expecting module): 5"},
        {"(vd:module-copy 5 m3)", "ERROR wrong-type-arg: In procedure vd:module-copy: Wrong type argument in position "
                                  "1 (expecting module): 5"},
        {"(vd:module->alist 5)", "ERROR wrong-type-arg: In procedure vd:module->alist: Wrong type argument in "
                                 "position 1 (expecting module): 5"},
    };
    EXPECT_ENGINE_CASES_AND_STDERR(cases, define_paper_helpers);
}
