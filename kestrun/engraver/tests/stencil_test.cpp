// Stencils: their operations, the stock shapes, the primitives of the Scheme
// layer and the readers of expression arguments.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine_support.hpp"
#include "engraver/bezier.hpp"
#include "engraver/program_option.hpp"
#include "engraver/stencil.hpp"
#include "engraver/stencil_integral.hpp"

using kestrun::engine_test::on_engine;
using kestrun::engine_test::stderr_of;
using kestrun::geometry::Box;
using kestrun::geometry::Interval;
using kestrun::geometry::Offset;
using kestrun::stencil::Stencil;
using kestrun_scheme::scheme_test::Case;
namespace st = kestrun::stencil;
namespace val = kestrun_scheme::value;

namespace {

constexpr double STENCIL_INF = std::numeric_limits<double>::infinity();

Box box_of(double x0, double x1, double y0, double y1) { return Box{{x0, x1}, {y0, y1}}; }

val::Value read_datum(const char* text) { return kestrun_scheme::eval::eval_str(text); }

std::string written(val::Value v) { return kestrun_scheme::printer::write_string(v); }

// A stencil drawing the quoted expression over the box.
Stencil drawing(const char* quoted, Box b) { return Stencil(read_datum(quoted), b); }


} // namespace

TEST(KestrunStencil, TranslationRefusesImprobableOffsets) {
    on_engine([] {
        Stencil s = drawing("'(x)", box_of(0, 1, 0, 1));
        ASSERT_TRUE(s.translate({1000000, 0}));
        EXPECT_EQ(s.dim, box_of(1000000, 1000001, 0, 1));

        s = drawing("'(x)", box_of(0, 1, 0, 1));
        std::string err = stderr_of([&] { EXPECT_TRUE(s.translate({1000000.5, 0})); });
        EXPECT_NE(err.find("programming error: Improbable offset for stencil: 1000000.500000 staff space\nSetting to "
                           "zero."),
                  std::string::npos)
            << err;
        EXPECT_EQ(written(s.expr), "(translate-stencil (0.0 . 0.0) (x))");
        EXPECT_EQ(s.dim, box_of(0, 1, 0, 1));

        s = drawing("'(x)", box_of(0, 1, 0, 1));
        stderr_of([&] { EXPECT_TRUE(s.translate({STENCIL_INF, 2})); });
        EXPECT_EQ(s.dim, box_of(0, 1, 2, 3));

        kestrun::program_option::STRICT_INFINITY_CHECKING = true;
        for (Offset o : {Offset{1000000.5, 0}, Offset{STENCIL_INF, 2}}) {
            Stencil t = drawing("'(x)", box_of(0, 1, 0, 1));
            stderr_of([&] { EXPECT_FALSE(t.translate(o)); });
            auto [key, args] = kestrun_scheme::error::pending();
            EXPECT_EQ(kestrun_scheme::error::describe(key, args), "In procedure translate: Improbable offset.");
            EXPECT_EQ(written(t.expr), "(x)");
            EXPECT_EQ(t.dim, box_of(0, 1, 0, 1));
        }
        kestrun::program_option::STRICT_INFINITY_CHECKING = false;

        // An empty expression keeps (), but its extents move; the empty
        // stencil does not change at all.
        Stencil blank(val::kNil, box_of(0, 1, 0, 1));
        ASSERT_TRUE(blank.translate({2, 3}));
        EXPECT_EQ(blank.expr, val::kNil);
        EXPECT_EQ(blank.dim, box_of(2, 3, 3, 4));
        Stencil empty;
        ASSERT_TRUE(empty.translate({2, 3}));
        EXPECT_EQ(empty.dim, Box{});
    });
}

TEST(KestrunStencil, CombiningKeepsListsFlat) {
    on_engine([] {
        Stencil r = drawing("'(combine-stencil r)", box_of(0, 1, 0, 1));
        r.add_stencil(drawing("'(combine-stencil p q)", box_of(-1, 0, 2, 3)));
        EXPECT_EQ(written(r.expr), "(combine-stencil p q r)");
        EXPECT_EQ(r.dim, box_of(-1, 1, 0, 3));

        const std::pair<const char*, const char*> forms[] = {
            {"'(combine-stencil a)", "(combine-stencil (b) a)"},
            {"'(a)", "(combine-stencil (b) (a))"},
        };
        for (auto [self, expected] : forms) {
            Stencil s = drawing(self, {});
            s.add_stencil(drawing("'(b)", {}));
            EXPECT_EQ(written(s.expr), expected);
        }
        Stencil a = drawing("'(a)", {});
        a.add_stencil(drawing("'(combine-stencil b c)", {}));
        EXPECT_EQ(written(a.expr), "(combine-stencil b c (a))");

        Stencil blank(val::kNil, box_of(0, 1, 0, 1));
        blank.add_stencil(Stencil(val::kNil, box_of(std::nan(""), 3, 5, 6)));
        EXPECT_EQ(blank.expr, val::kNil);
        EXPECT_EQ(blank.dim, box_of(0, 3, 0, 6)); // a NaN end loses
    });
}

TEST(KestrunStencil, AddingAtAnEdge) {
    on_engine([] {
        struct EdgeCase {
            Box other;
            double moved;
        };
        const EdgeCase cases[] = {{box_of(-1, 1, 0, 1), 3.5}, {Box{{-1, 1}, {}}, 3}};
        for (const auto& c : cases) {
            Stencil s = drawing("'(s)", box_of(0, 2, 0, 1));
            ASSERT_TRUE(s.add_at_edge(0, 1, drawing("'(o)", c.other), 0.5));
            std::string expected = "(combine-stencil (translate-stencil (" + written(val::Value::real(c.moved)) +
                                   " . 0.0) (o)) (s))";
            EXPECT_EQ(written(s.expr), expected);
        }
        Stencil empty;
        ASSERT_TRUE(empty.add_at_edge(0, 1, drawing("'(o)", box_of(-1, 1, 0, 1)), 0.5));
        EXPECT_EQ(written(empty.expr), "(o)");
        EXPECT_EQ(empty.dim, box_of(-1, 1, 0, 1));
    });
}

TEST(KestrunStencil, Stacking) {
    struct StackCase {
        bool spacer;
        Interval next;
        double mindist;
        double moved;
        Interval result;
    };
    const double none = -STENCIL_INF;
    const StackCase cases[] = {
        {false, {0.5, 1}, none, 2, {0, 3}},
        {false, {-1, 1}, none, 3, {0, 4}},
        {false, {0.5, 1}, 5, 5, {0, 6}},
        {true, {0.5, 1}, none, 2, {0.5, 3}},
    };
    on_engine([&] {
        for (const StackCase& c : cases) {
            Stencil s = drawing("'(s)", c.spacer ? Box{{0, 2}, {}} : box_of(0, 2, 0, 1));
            ASSERT_TRUE(s.stack(0, 1, drawing("'(n)", Box{c.next, {0, 1}}), 0, c.mindist));
            EXPECT_EQ(written(s.expr), "(combine-stencil (s) (translate-stencil (" +
                                           written(val::Value::real(c.moved)) + " . 0.0) (n)))");
            EXPECT_EQ(s.dim.x, c.result) << c.moved;
        }
        Stencil empty;
        ASSERT_TRUE(empty.stack(0, 1, drawing("'(n)", box_of(3, 4, 0, 1)), 1, 1));
        EXPECT_EQ(written(empty.expr), "(n)");
    });
}

TEST(KestrunStencil, RotationScalingAndAlignment) {
    on_engine([] {
        for (double angle : {90.0, 450.0, -270.0}) {
            Stencil s = drawing("'(x)", box_of(0, 2, 0, 1));
            s.rotate_degrees_absolute(angle, 0, 0);
            EXPECT_EQ(s.dim, box_of(-1, 0, 0, 2)) << angle;
            EXPECT_EQ(written(s.expr), "(rotate-stencil (" + written(val::Value::real(angle)) + " (0.0 . 0.0)) (x))");
        }
        Stencil empty;
        empty.rotate_degrees_absolute(90, 1, 1);
        EXPECT_EQ(empty.dim, Box{});
        empty.rotate_degrees_absolute(45, 0, 0);
        EXPECT_EQ(empty.dim, box_of(-STENCIL_INF, STENCIL_INF, -STENCIL_INF, STENCIL_INF));

        // About the centre of the extents.
        Stencil c = drawing("'(x)", box_of(0, 2, 0, 2));
        c.rotate_degrees(180, 0, 0);
        EXPECT_EQ(c.dim, box_of(0, 2, 0, 2));

        Stencil s = drawing("'(x)", Box{{1, 3}, {2, 1}});
        s.scale(-1, 1);
        EXPECT_EQ(s.dim, (Box{{-3, -1}, {2, 1}}));
        EXPECT_EQ(written(s.expr), "(scale-stencil (-1.0 1.0) (x))");

        Stencil a = drawing("'(x)", box_of(2, 4, 0, 1));
        ASSERT_TRUE(a.align_to(0, 0));
        EXPECT_EQ(a.dim.x, (Interval{-1, 1}));
        ASSERT_TRUE(a.align_to(0, 1));
        EXPECT_EQ(a.dim.x, (Interval{-2, 0}));
        Stencil e;
        ASSERT_TRUE(e.align_to(1, 0));
        EXPECT_EQ(e.expr, val::kNil);
    });
}

TEST(KestrunStencil, ColouringThroughTheSchemeLibrary) {
    on_engine([] {
        Stencil s = drawing("'(x)", box_of(0, 1, 0, 1));
        kestrun_scheme::eval::eval_str(
            "(define-module (vd)) (define (stencil-with-color s c) (vd:make-stencil (list 'color c (vd:stencil-expr s)) "
            "'(0 . 1) '(0 . 1)))");
        kestrun_scheme::eval::eval_str("(vd:register-stencil-expression 'color)");
        auto coloured = s.in_color(read_datum("'(1 0 0 1)"));
        ASSERT_TRUE(coloured.has_value());
        EXPECT_EQ(written(coloured->expr), "(color (1 0 0 1) (x))");
        kestrun_scheme::eval::eval_str("(define-module (vd)) (set! stencil-with-color (lambda (s c) 5))");
        EXPECT_FALSE(s.in_color(val::kFalse).has_value());
        auto [key, args] = kestrun_scheme::error::pending();
        EXPECT_EQ(kestrun_scheme::error::describe(key, args),
                  "In procedure vd:stencil-with-color: Wrong type argument in position 0 (expecting Stencil): 5");
    });
}

TEST(KestrunStencilShapes, BoxesLinesAndCircles) {
    on_engine([] {
        Stencil b = st::round_filled_box(box_of(0, 2, 0, 1), 5);
        EXPECT_EQ(written(b.expr), "(round-filled-box -0.0 2.0 -0.0 1.0 1.0)");

        std::string err = stderr_of([&] { b = st::round_filled_box(box_of(0, 2, 0, 1), -0.1); });
        EXPECT_EQ(b.expr, val::kNil);
        EXPECT_EQ(b.dim, box_of(0, 2, 0, 1));
        EXPECT_NE(err.find("warning: Not drawing a box with negative dimension, 2.00 by 1.00."), std::string::npos)
            << err;
        err = stderr_of([&] { b = st::round_filled_box(box_of(0, 2, 0, 1), -STENCIL_INF); });
        EXPECT_EQ(b.expr, val::kNil);
        EXPECT_EQ(err, "");

        b = st::round_filled_box(box_of(2, 0, 0, 1), 0.5);
        EXPECT_EQ(written(b.expr), "(round-filled-box -2.0 0.0 -0.0 1.0 0.0)");
        EXPECT_EQ(b.dim.x, (Interval{2, 0}));

        Stencil h = st::horizontal_line(1, 3, 0.2);
        EXPECT_EQ(written(h.expr), "(draw-line 0.2 1.0 0 3.0 0)");
        EXPECT_EQ(h.dim, box_of(1, 3, -0.1, 0.1));
        EXPECT_EQ(st::make_line(0.5, 0, 0, 1, -1).dim, box_of(-0.25, 1.25, -1.25, 0.25));
        Stencil c = st::circle(false, 1, 0.5);
        EXPECT_EQ(written(c.expr), "(circle 1.0 0.5 #f)");
        EXPECT_EQ(c.dim, box_of(-1, 1, -1, 1));

        const Offset points[] = {{0, 0}, {1, 1}, {STENCIL_INF, 0}, {2, 2}, {3, 3}};
        EXPECT_EQ(written(st::points_to_line_stencil(points, 0.1).expr),
                  "(combine-stencil (draw-line 0.1 2.0 2.0 3.0 3.0) (draw-line 0.1 0.0 0.0 1.0 1.0))");
    });
}

TEST(KestrunStencilShapes, BeamsBracketsFramesAndSlashes) {
    on_engine([] {
        Stencil beam = st::beam(0, 2, 1, 0.5);
        EXPECT_EQ(written(beam.expr), "(polygon (1.75 0.25 1.75 -0.25 0.25 -0.25 0.25 0.25) 0.5 #t)");
        EXPECT_EQ(beam.dim, box_of(0, 2, -0.5, 0.5));

        // Near end, far end, spine.
        Stencil bracket = st::bracket(1, {0, 4}, 0.5, 1, 0.25);
        EXPECT_EQ(written(bracket.expr),
                  "(combine-stencil (round-filled-box 0.25 1.25 -0.0 0.5 0.25) (round-filled-box 0.25 1.25 -3.5 4.0 "
                  "0.25) (round-filled-box 0.25 0.25 -0.0 4.0 0.25))");
        EXPECT_EQ(bracket.dim, box_of(-0.25, 1.25, 0, 4));

        Stencil frame = st::frame(box_of(0, 2, 0, 1), 0.2, 0);
        EXPECT_EQ(frame.dim, box_of(-0.1, 2.1, -0.1, 1.1));

        Stencil slash = st::repeat_slash(2, 1, 0.5);
        EXPECT_EQ(slash.dim.y, (Interval{0, 2}));
        EXPECT_EQ(written(slash.expr).rfind("(path 0 (moveto 0 0 rlineto ", 0), 0u);
    });
}

TEST(KestrunStencilShapes, RoundedPolygons) {
    on_engine([] {
        const Offset square[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        auto out = st::round_polygon(square, true, 0.2, 1);
        ASSERT_TRUE(out.has_value());
        EXPECT_EQ(written(out->expr), "(polygon (-0.1 1.1 1.1 1.1 1.1 -0.1 -0.1 -0.1) 0.2 #t)");

        out = st::round_polygon(square, false, 0.2, 0);
        EXPECT_EQ(written(out->expr), "(polygon (0.0 1.0 1.0 1.0 1.0 0.0 0.0 0.0) 0.2 #f)");
        EXPECT_EQ(out->dim, box_of(-0.1, 1.1, -0.1, 1.1));

        // Clockwise points move outward too.
        const Offset clockwise[] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
        Box outward = st::round_polygon(clockwise, true, 0.2, 1)->dim;
        for (double end : {outward.x.low, outward.y.low}) EXPECT_DOUBLE_EQ(end, -0.2);
        for (double end : {outward.x.high, outward.y.high}) EXPECT_DOUBLE_EQ(end, 1.2);

        out = st::round_polygon(std::span(square, 2), true, 0.2, -1);
        EXPECT_EQ(written(out->expr), "(draw-line 0.0 0.0 0.0 1.0 0.0)");

        // Rounded inward: the outline stays inside the rectangle.
        Stencil box = st::rotated_box(0, 2, 1, 0.2);
        EXPECT_EQ(box.dim, box_of(0, 2, -0.5, 0.5));
        EXPECT_EQ(written(box.expr), "(polygon (0.1 0.4 1.9 0.4 1.9 -0.4 0.1 -0.4) 0.2 #t)");
    });
}

TEST(KestrunStencilShapes, SlursSolidAndDashed) {
    on_engine([] {
        kestrun::bezier::Bezier curve;
        curve.control = {Offset{0, 0}, Offset{1, 1}, Offset{2.5, 1}, Offset{3.5, 0}};
        auto count_parts = [](const Stencil& s) {
            auto items = val::Value::list_to_vec(s.expr);
            return items ? items->size() - 1 : 0;
        };

        auto solid = st::slur(curve, val::kNil, 0.2, 0.1);
        ASSERT_TRUE(solid.has_value());
        EXPECT_EQ(written(val::car(solid->expr)), "path");
        EXPECT_EQ(val::Value::list_to_vec(val::car(val::cdr(val::cdr(solid->expr))))->size(), 21u);

        auto dashed = st::slur(curve, read_datum("'((0 1 0.5 1))"), 0.2, 0.1);
        ASSERT_TRUE(dashed.has_value());
        EXPECT_EQ(count_parts(*dashed), 4u);

        // Items that are not reals take their defaults (period 0.75: 4 dashes
        // over a chord of 3.5 with a fraction of 0.5 make 5).
        EXPECT_EQ(count_parts(*st::slur(curve, read_datum("'((a b 0.5 c))"), 0.2, 0.1)), 5u);

        // A period of 0 asks for more dashes than are drawn: one solid piece.
        auto undashed = st::slur(curve, read_datum("'((0 1 0.5 0))"), 0.2, 0.1);
        ASSERT_TRUE(undashed.has_value());
        EXPECT_EQ(written(val::car(undashed->expr)), "path");

        const std::pair<const char*, const char*> bad[] = {
            {"'((0 1 0.5))", "In procedure car: Wrong type argument in position 1: ()"},
            {"'(5)", "In procedure car: Wrong type argument in position 1: 5"},
            {"'((0 1 0.5 1) . 3)", "In procedure length: Wrong type argument in position 1: ((0 1 0.5 1) . 3)"},
        };
        for (auto [dash, message] : bad) {
            EXPECT_FALSE(st::slur(curve, read_datum(dash), 0.2, 0.1).has_value()) << dash;
            auto [key, args] = kestrun_scheme::error::pending();
            EXPECT_EQ(kestrun_scheme::error::describe(key, args), message);
        }
    });
}

TEST(KestrunStencilPrimitives, Scheme) {
    const std::vector<Case> cases = {
        {"(vd:directed '(3 . 4) 10)", "(6.000000000000001 . 8.0)"},
        {"(vd:directed 90)", "(0.0 . 1.0)"},
        {"(vd:directed '(0 . 2) 3)", "(0.0 . 3.0)"},
        {"(vd:directed '(0 . 0))", "(0.0 . 0.0)"},
        {"(vd:directed 180 '(2 . 3))", "(-2.0 . 0.0)"},
        {"(vd:directed 'a)", "ERROR wrong-type-arg: In procedure vd:directed: Wrong type argument in position 1 "
                             "(expecting number): a"},
        {"(vd:angle 0 -1)", "-90.0"},
        {"(vd:length '(3 . 4))", "5.0"},
        {"(vd:length 3)", "ERROR wrong-type-arg: In procedure vd:length: Wrong type argument in position 1 "
                          "(expecting number pair): 3"},
        {"(vd:stencil-extent (vd:make-stencil '()) 0)", "(+inf.0 . -inf.0)"},
        {"(vd:make-stencil '())", "#<Stencil>"},
        {"(vd:make-stencil '(foo 1 2))", "ERROR wrong-type-arg: In procedure vd:make-stencil: Wrong type argument in "
                                         "position 1 (expecting registered stencil expression): (foo 1 2)"},
        {"(vd:stencil-expr (vd:make-stencil 'foo))", "foo"},
        {"(vd:register-stencil-expression 'foo)", ""},
        {"(define s (vd:make-stencil '(foo 1 2) '(0 . 2) '(0 . 1)))", ""},
        {"(vd:stencil-expr s)", "(foo 1 2)"},
        {"(vd:stencil-empty? (vd:make-stencil '() '(0 . 1) '(0 . 1)))", "#t"},
        {"(vd:stencil-empty? (vd:make-stencil '() '(0 . 1) '(0 . 1)) 0)", "#f"},
        {"(vd:stencil-translate-axis s 1 2)", "ERROR wrong-type-arg: In procedure vd:stencil-translate-axis: Wrong "
                                              "type argument in position 3 (expecting axis): 2"},
        {"(vd:stencil-translate-axis s 1 1.0)", "ERROR wrong-type-arg: In procedure vd:stencil-translate-axis: Wrong "
                                                "type argument in position 3 (expecting axis): 1.0"},
        {"(vd:stencil-expr (vd:stencil-translate s '(1 . 2)))", "(translate-stencil (1.0 . 2.0) (foo 1 2))"},
        {"(vd:stencil-extent s 0)", "(0.0 . 2.0)"},
        {"(vd:stencil-stack s 0 2 s)", "ERROR wrong-type-arg: In procedure vd:stencil-stack: Wrong type argument in "
                                       "position 3 (expecting direction): 2"},
        {"(vd:stencil-extent (vd:stencil-stack s 0 1 s) 0)", "(0.0 . 4.0)"},
        {"(vd:stencil-extent (vd:stencil-combine-at-edge s 0 1 s 1) 0)", "(0.0 . 5.0)"},
        {"(vd:stencil-expr (vd:stencil-combine-at-edge #f 0 1 s))", "(foo 1 2)"},
        {"(vd:stencil-expr (vd:stencil-combine-at-edge s 0 1 '()))", "(foo 1 2)"},
        {"(vd:stencil-combine-at-edge 3 0 1 s)", "ERROR wrong-type-arg: In procedure vd:stencil-combine-at-edge: "
                                                 "Wrong type argument in position 1 (expecting Stencil, #f or ()): 3"},
        {"(vd:stencil-expr (vd:stencil-add))", "(combine-stencil)"},
        {"(vd:stencil-extent (vd:stencil-add) 1)", "(+inf.0 . -inf.0)"},
        {"(vd:stencil-expr (vd:stencil-add s (vd:make-stencil '()) s))", "(combine-stencil (foo 1 2) () (foo 1 2))"},
        {"(vd:stencil-add s 5)", "ERROR wrong-type-arg: In procedure vd:stencil-add: Wrong type argument in position "
                                 "0 (expecting Stencil): 5"},
        {"(vd:stencil-extent (vd:stencil-aligned-to s 0 1) 0)", "(-2.0 . 0.0)"},
        {"(vd:stencil-extent (vd:stencil-rotate-absolute s 90 0 0) 1)", "(0.0 . 2.0)"},
        {"(vd:stencil-extent (vd:stencil-rotate s 180 0 0) 0)", "(0.0 . 2.0)"},
        {"(vd:stencil-extent (vd:stencil-scale s 2) 1)", "(0.0 . 2.0)"},
        {"(vd:stencil-extent (vd:stencil-scale s 2 -1) 1)", "(-1.0 . -0.0)"},
        {"(vd:stencil-expr (vd:stencil-outline s (vd:make-stencil '() '(5 . 6) '(7 . 8))))",
         "(with-outline () (foo 1 2))"},
        {"(vd:stencil-extent (vd:stencil-outline s (vd:make-stencil '() '(5 . 6) '(7 . 8))) 1)", "(7.0 . 8.0)"},
        {"(vd:stencil-expr (vd:round-filled-box '(0 . 2) '(0 . 1) 5))", "(round-filled-box -0.0 2.0 -0.0 1.0 1.0)"},
        {"(vd:stencil-expr (vd:round-polygon '((0 . 0)) 0.2))", "(translate-stencil (0.0 . 0.0) (circle 0.1 0.0 #t))"},
        {"(vd:stencil-expr (vd:round-polygon '(x (0 . 0) y (1 . a)) 0.2 0 #f))", "(draw-line 0.2 0.0 0.0 1.0 0.0)"},
        {"(vd:stencil-expr (vd:round-polygon '(x) 0.2))", "()"},
        {"(vd:round-polygon '() 0.1)", "ERROR wrong-type-arg: In procedure vd:round-polygon: Wrong type argument in "
                                       "position 1 (expecting list of coordinate pairs): ()"},
        {"(vd:round-polygon '((0 . 0)) 0.1 0 1)", "ERROR wrong-type-arg: In procedure vd:round-polygon: Wrong type "
                                                  "argument in position 4 (expecting boolean): 1"},
        {"(vd:stencil-expr (vd:bracket 0 '(0 . 2) 0.1 0.3))",
         "(combine-stencil (round-filled-box -0.0 0.1 0.05 0.35 0.095) (round-filled-box -1.9 2.0 0.05 0.35 0.095) "
         "(round-filled-box -0.0 2.0 0.05 0.05 0.095))"},
        {"(vd:stencil? s)", "#t"},
        {"(vd:stencil? 's)", "#f"},
        {"(vd:register-stencil-expression \"x\")", "ERROR wrong-type-arg: In procedure vd:register-stencil-expression: "
                                                   "Wrong type argument in position 1 (expecting symbol): \"x\""},
        {"(vd:register-stencil-expression 'a)", ""},
        {"(vd:register-stencil-expression 'b)", ""},
        {"(vd:register-stencil-expression 'a)", ""},
        {"(vd:all-stencil-expressions)", "(a b a foo)"},
    };
    auto results = kestrun::engine_test::engine_outcomes(cases);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // Definitions and registrations answer nothing worth comparing.
        if (*cases[i].expected == '\0') continue;
        EXPECT_EQ(results[i], cases[i].expected) << "for: " << cases[i].text;
    }
}

TEST(KestrunStencilPrimitives, InfiniteBracketAndStrictOffsets) {
    on_engine([] {
        std::string out;
        std::string err = stderr_of([&] {
            out = kestrun_scheme::scheme_test::outcome("(vd:stencil-expr (vd:bracket 0 '(0 . +inf.0) 0.1 0.3))");
        });
        EXPECT_EQ(out, "()");
        EXPECT_NE(err.find("programming error: bracket extent may not be infinite"), std::string::npos) << err;
        EXPECT_EQ(kestrun_scheme::scheme_test::outcome("(vd:stencil-expr (vd:bracket 0 '(0 . +nan.0) 0.1 0.3))")
                      .rfind("(combine-stencil", 0),
                  0u);

        kestrun::program_option::STRICT_INFINITY_CHECKING = true;
        stderr_of([&] {
            out = kestrun_scheme::scheme_test::outcome(
                "(vd:stencil-translate (vd:make-stencil '() '(0 . 1) '(0 . 1)) '(+inf.0 . 0))");
        });
        EXPECT_EQ(out, "ERROR misc-error: In procedure translate: Improbable offset.");
        kestrun::program_option::STRICT_INFINITY_CHECKING = false;
    });
}

TEST(KestrunStencilExpressionReaders, CountsAndRests) {
    namespace si = kestrun::stencil_integral;
    on_engine([] {
        EXPECT_EQ(si::read_reals<2>(read_datum("'(1 2)")), (std::array<double, 2>{1, 2}));
        EXPECT_EQ(si::read_reals<2>(read_datum("'(3 2 3)")), (std::array<double, 2>{3, 2}));
        EXPECT_EQ(si::read_reals<3>(read_datum("'(1 x 3)")), (std::array<double, 3>{1, 0, 3}));
        auto r = si::read_reals_and_rest<5>(read_datum("'(0.1 a 3/2 4 5 #t #f)"));
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->first, (std::array<double, 5>{0.1, 0, 1.5, 4, 5}));
        EXPECT_EQ(written(r->second), "(#t #f)");

        EXPECT_FALSE(si::read_reals_and_rest<5>(read_datum("'(1 2 3 4)")).has_value());
        auto [key, args] = kestrun_scheme::error::pending();
        EXPECT_EQ(kestrun_scheme::error::describe(key, args), "In procedure car: Wrong type argument in position 1: ()");
        EXPECT_FALSE(si::read_reals<2>(read_datum("'(1 . 2)")).has_value());
        auto [key2, args2] = kestrun_scheme::error::pending();
        EXPECT_EQ(kestrun_scheme::error::describe(key2, args2), "In procedure car: Wrong type argument in position 1: 2");
    });
}
