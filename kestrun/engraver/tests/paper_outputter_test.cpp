// The walk of stencil expressions into back-end commands, and the paper
// outputter that writes them through Scheme procedures to a port.

#include <gtest/gtest.h>

#include "engine_support.hpp"
#include "engraver/paper_outputter.hpp"
#include "scheme/lib.hpp"

namespace po = kestrun::paper_outputter;
namespace val = kestrun_scheme::value;
using kestrun::geometry::Offset;
using kestrun_scheme::scheme_test::Case;

namespace {

// The commands the walk sends for the expression (the text of a Scheme
// expression), each written; a failed walk ends with "ERROR <message>".
// The back end answers #f for the heads listed in undrawn, else #t.
std::vector<std::string> walked(const char* expression, Offset from = {0, 0}, std::vector<std::string> undrawn = {}) {
    std::vector<std::string> commands;
    po::Backend recorder = [&](val::Value command) {
        commands.push_back(kestrun_scheme::printer::write_string(command));
        std::string head = kestrun_scheme::printer::write_string(val::car(command));
        for (const auto& h : undrawn)
            if (h == head) return val::kFalse;
        return val::kTrue;
    };
    if (!po::interpret_stencil_expression(kestrun_scheme::eval::eval_str(expression), recorder, from)) {
        auto [key, args] = kestrun_scheme::error::pending();
        commands.push_back("ERROR " + kestrun_scheme::error::describe(key, args));
    }
    return commands;
}

using Commands = std::vector<std::string>;

} // namespace

TEST(KestrunStencilWalk, CompoundFormsBecomeStateCommands) {
    kestrun::engine_test::on_engine([] {
        EXPECT_EQ(walked("'(translate-stencil (1 . 2) (translate-stencil (3 . 4) (draw-line 0.1 0 0 1 1)))"),
                  (Commands{"(settranslation 4.0 6.0)", "(draw-line 0.1 0 0 1 1)", "(resettranslation)"}));
        EXPECT_EQ(walked("'(combine-stencil)"), Commands{});
        EXPECT_EQ(walked("'()"), Commands{});
        EXPECT_EQ(walked("'(footnote . 5)"), Commands{});
        EXPECT_EQ(walked("'(combine-stencil (a) (b) . 3)"),
                  (Commands{"(settranslation 0.0 0.0)", "(a)", "(resettranslation)", "(settranslation 0.0 0.0)", "(b)",
                            "(resettranslation)"}));
        EXPECT_EQ(walked("'(scale-stencil (2 2) (x))", {4, 6}),
                  (Commands{"(setscale 2 2)", "(settranslation 2.0 3.0)", "(x)", "(resettranslation)", "(resetscale)"}));
        EXPECT_EQ(walked("'(rotate-stencil (90 (1 . 1)) (x))", {2, 0}),
                  (Commands{"(setrotation 90 3.0 1.0)", "(settranslation 2.0 0.0)", "(x)", "(resettranslation)",
                            "(resetrotation 90 3.0 1.0)"}));
        EXPECT_EQ(walked("'(rotate-stencil (45 centre) (x))")[0], "(setrotation 45 0.0 0.0)");
        EXPECT_EQ(walked("'(color (1 0 0 0.5) (x))"),
                  (Commands{"(setcolor 1 0 0 0.5)", "(settranslation 0.0 0.0)", "(x)", "(resettranslation)",
                            "(resetcolor)"}));
        EXPECT_EQ(walked("'(grob-cause g (x))", {1, 2}),
                  (Commands{"(grob-cause (1.0 . 2.0) g)", "(settranslation 1.0 2.0)", "(x)", "(resettranslation)",
                            "(no-origin)"}));
        EXPECT_EQ(walked("'(output-attributes ((id . 1)) (with-outline (o) (x)))"),
                  (Commands{"(start-group-node ((id . 1)))", "(settranslation 0.0 0.0)", "(x)", "(resettranslation)",
                            "(end-group-node)"}));
        EXPECT_EQ(walked("(list 'delay-stencil-evaluation (delay '(translate-stencil (1 . 0) (x))))"),
                  (Commands{"(settranslation 1.0 0.0)", "(x)", "(resettranslation)"}));
    });
}

TEST(KestrunStencilWalk, UndrawnTextFallsBack) {
    kestrun::engine_test::on_engine([] {
        EXPECT_EQ(walked("'(translate-stencil (1 . 1) (utf-8-string font \"t\" (x)))", {0, 0}, {"utf-8-string", "x"}),
                  (Commands{"(settranslation 1.0 1.0)", "(utf-8-string font \"t\" (x))", "(resettranslation)",
                            "(settranslation 1.0 1.0)", "(x)", "(resettranslation)"}));
        EXPECT_EQ(walked("'(utf-8-string font \"t\" (x))").size(), 3u);
        EXPECT_EQ(walked("'(named-glyph font \"t\" (x))", {0, 0}, {"named-glyph"}).size(), 3u);
    });
}

TEST(KestrunStencilWalk, MalformedFormsAndFailingBackEnds) {
    kestrun::engine_test::on_engine([] {
        EXPECT_EQ(walked("'(color (1 0 0) (x))"),
                  (Commands{"ERROR In procedure cadddr: Wrong type (expecting pair): ()"}));
        EXPECT_EQ(walked("'(translate-stencil (1 . 2))"),
                  (Commands{"ERROR In procedure car: Wrong type argument in position 1: ()"}));
        EXPECT_EQ(walked("'(color)"), (Commands{"ERROR In procedure car: Wrong type argument in position 1: ()"}));
        EXPECT_EQ(walked("(list 'delay-stencil-evaluation (delay (car '())))"),
                  (Commands{"ERROR In procedure car: Wrong type argument in position 1 (expecting pair): ()"}));

        // A failing back end ends the walk; the closing command is not sent.
        std::vector<std::string> sent;
        po::Backend failing = [&](val::Value command) -> val::Value {
            sent.push_back(kestrun_scheme::printer::write_string(command));
            if (sent.size() == 2) return kestrun_scheme::error::misc("draw", "refused", {});
            return val::kTrue;
        };
        EXPECT_FALSE(
            po::interpret_stencil_expression(kestrun_scheme::eval::eval_str("'(color (1 0 0 1) (x))"), failing, {0, 0}));
        EXPECT_EQ(sent, (Commands{"(setcolor 1 0 0 1)", "(settranslation 0.0 0.0)"}));
    });
}

TEST(KestrunStencilWalk, DeepNestingIsAnErrorNotACrash) {
    bool walked_ok = true;
    std::string message;
    // A small stack, so that the guard is reached quickly.
    kestrun_scheme::run_on_scheme_thread(
        [&] {
            kestrun_scheme::init();
            val::Value expr = val::Value::list({val::intern("x")});
            for (int i = 0; i < 1000000; ++i) expr = val::Value::list({val::intern("combine-stencil"), expr});
            po::Backend ignore = [](val::Value) { return val::kTrue; };
            walked_ok = po::interpret_stencil_expression(expr, ignore, {0, 0});
            auto [key, args] = kestrun_scheme::error::pending();
            message = kestrun_scheme::printer::display_string(key);
        },
        std::size_t{16} << 20);
    EXPECT_FALSE(walked_ok);
    EXPECT_EQ(message, "stack-overflow");
}

TEST(KestrunPaperOutputter, WritesThroughOutputProcedures) {
    const std::vector<Case> cases = {
        {"(vd:register-stencil-expression 'draw-line)", ""},
        {"(define port (open-output-string))", ""},
        {"(define out (vd:make-paper-outputter port"
         "  (list (cons 'draw-line (lambda (t x1 y1 x2 y2)"
         "                           (string-append \"line \" (number->string t) \" \" (number->string x2) \"\\n\")))"
         "        (cons 'settranslation (lambda (x y)"
         "                                (string-append \"at \" (number->string x) \" \" (number->string y) \"\\n\")))"
         "        (cons 'resettranslation (lambda () \"back\\n\"))"
         "        (cons 'setcolor (lambda args 7))"
         "        'junk)))",
         ""},
        {"(vd:outputter-dump-stencil out (vd:stencil-translate"
         "  (vd:make-stencil '(draw-line 0.1 0 0 1 1) '(0 . 1) '(0 . 1)) '(2 . 3)))",
         ""},
        {"(get-output-string port)", "\"at 2.0 3.0\\nline 0.1 1\\nback\\n\""},
        {"(vd:outputter-output-scheme out '(setcolor 1 0 0 1))", ""},
        {"(vd:outputter-output-scheme out '(circle 1 2 #t))", ""},
        {"(vd:outputter-dump-string out \"%end\")", ""},
        {"(get-output-string port)", "\"at 2.0 3.0\\nline 0.1 1\\nback\\n%end\""},
        {"(eq? (vd:outputter-port out) port)", "#t"},
        {"(vd:outputter-output-scheme out 5)", "ERROR wrong-type-arg: In procedure car: Wrong type argument in "
                                               "position 1: 5"},
        {"(define heads (open-output-string))", ""},
        {"(define by-default (vd:make-paper-outputter heads '()"
         "  (lambda (expr) (symbol->string (car expr)))))",
         ""},
        {"(vd:outputter-output-scheme by-default '(circle 1 2 #t))", ""},
        {"(vd:outputter-close by-default)", ""},
        {"(port-closed? heads)", "#t"},
        {"(vd:make-paper-outputter port '() 5)", "ERROR wrong-type-arg: In procedure vd:make-paper-outputter: Wrong "
                                                 "type argument in position 3 (expecting procedure): 5"},
        {"(vd:make-paper-outputter port #(1))", "ERROR wrong-type-arg: In procedure vd:make-paper-outputter: Wrong "
                                                "type argument in position 2 (expecting list): #(1)"},
        {"(vd:make-paper-outputter 'p '())", "ERROR wrong-type-arg: In procedure vd:make-paper-outputter: Wrong type "
                                             "argument in position 1 (expecting port): p"},
        {"(vd:outputter-dump-string out 'x)", "ERROR wrong-type-arg: In procedure vd:outputter-dump-string: Wrong type "
                                              "argument in position 2 (expecting string): x"},
        {"(vd:outputter-dump-stencil out 'x)", "ERROR wrong-type-arg: In procedure vd:outputter-dump-stencil: Wrong "
                                               "type argument in position 2 (expecting Stencil): x"},
        {"(vd:outputter-close 'x)", "ERROR wrong-type-arg: In procedure vd:outputter-close: Wrong type argument in "
                                    "position 1 (expecting Paper_outputter): x"},
        {"out", "#<Paper_outputter>"},
    };
    auto results = kestrun::engine_test::engine_outcomes(cases);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        if (*cases[i].expected == '\0') {
            EXPECT_EQ(results[i].rfind("ERROR", 0), std::string::npos) << "for: " << cases[i].text << ": " << results[i];
            continue;
        }
        EXPECT_EQ(results[i], cases[i].expected) << "for: " << cases[i].text;
    }
}

TEST(KestrunPaperOutputter, ResultsOfOutputScheme) {
    kestrun::engine_test::on_engine([] {
        auto ev = [](const char* text) { return kestrun_scheme::eval::eval_str(text); };
        val::Value port = ev("(define bytes-port (open-output-string)) bytes-port");
        val::Value out = po::PaperOutputter::make(
            port, ev("(list (cons 'b (lambda () #vu8(65 66))) (cons 'n (lambda (x) x)) (cons 'n (lambda (x) (* 2 x))) "
                     "(cons 'off #f))"),
            ev("5"));
        po::PaperOutputter* o = po::as_paper_outputter(out);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->default_procedure, val::kFalse); // not a procedure
        EXPECT_EQ(kestrun_scheme::printer::write_string(o->output_scheme(ev("'(n 4)"))), "8"); // the later entry wins
        EXPECT_EQ(o->output_scheme(ev("'(off 1)")), val::kFalse);
        EXPECT_EQ(o->output_scheme(ev("'(missing 1)")), val::kFalse);
        EXPECT_FALSE(o->output_scheme(ev("'(b)")).failed());
        EXPECT_EQ(kestrun_scheme::scheme_test::outcome("(get-output-string bytes-port)"), "\"AB\"");
    });
}
