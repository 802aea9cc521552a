// Cubic Bezier curves: the basis table, polynomial form, extents,
// intersections, rotation, sub-curves and the two Scheme procedures.

#include <gtest/gtest.h>

#include <cmath>

#include "engine_support.hpp"
#include "engraver/bezier.hpp"

using kestrun::bezier::Bezier;
using kestrun::engine_test::stderr_of;
using kestrun::geometry::Interval;
using kestrun::geometry::Offset;
using kestrun_scheme::scheme_test::Case;

namespace {

Bezier curve_of(Offset a, Offset b, Offset c, Offset d) {
    Bezier z;
    z.control = {a, b, c, d};
    return z;
}


} // namespace

TEST(KestrunBezier, BasisTableAndPolynomialForm) {
    const std::array<double, 16> expected = {1, -3, 3, -1, 0, 3, -6, 3, 0, 0, 3, -3, 0, 0, 0, 1};
    const auto& table = kestrun::bezier::bernstein_basis();
    EXPECT_EQ(table, expected);
    for (std::size_t i = 4; i < 16; ++i) {
        if (table[i] == 0) {
            EXPECT_FALSE(std::signbit(table[i])) << i;
        }
    }
    EXPECT_EQ(&kestrun::bezier::bernstein_basis(), &table);

    EXPECT_EQ(curve_of({0, 5}, {1, 5}, {2, 5}, {3, 5}).polynomial(0).coefs, (std::vector<double>{0, 3, 0, 0}));
    EXPECT_EQ(curve_of({0, 5}, {1, 5}, {2, 5}, {3, 5}).polynomial(1).coefs, (std::vector<double>{5, 0, 0, 0}));
}

TEST(KestrunBezier, ExtentsAndIntersections) {
    kestrun::engine_test::on_engine([] {
        Bezier line = curve_of({0, 0}, {1, 0}, {2, 0}, {3, 0});
        EXPECT_EQ(line.extent(1), (Interval{0, 0}));
        EXPECT_EQ(line.extent(0), (Interval{0, 3}));
        EXPECT_EQ(line.get_other_coordinate(0, 1.5), 0.0);
        double missing = 1;
        std::string err = stderr_of([&] { missing = line.get_other_coordinate(0, 5); });
        EXPECT_EQ(missing, 0.0);
        EXPECT_NE(err.find("programming error: no solution found for Bezier intersection"), std::string::npos) << err;

        // The arch reaches its top, 0.75, halfway.
        Bezier arch = curve_of({0, 0}, {0, 1}, {2, 1}, {2, 0});
        Interval y = arch.extent(1);
        EXPECT_DOUBLE_EQ(y.high, 0.75);
        EXPECT_EQ(y.low, 0);
        EXPECT_DOUBLE_EQ(arch.minmax(0, 1, 0.9, 1.1), 0.75);
        EXPECT_DOUBLE_EQ(arch.minmax(0, 0, 0.9, 1.1), 0.75); // CENTER answers the maximum
        EXPECT_LT(arch.minmax(0, -1, 0.9, 1.1), 0.75);
        err = stderr_of([&] { missing = arch.minmax(0, 1, 5, 6); });
        EXPECT_EQ(missing, 0.0);
        EXPECT_NE(err.find("Bezier curve does not cross region of concern"), std::string::npos) << err;
        EXPECT_EQ(arch.get_other_coordinates(1, 0.5).size(), 2u);
    });
}

TEST(KestrunBezier, RotationAndSubCurves) {
    kestrun::engine_test::on_engine([] {
        for (double angle : {90.0, 450.0, -270.0}) {
            Bezier b = curve_of({1, 0}, {1, 0}, {1, 0}, {1, 0});
            b.rotate(angle);
            EXPECT_EQ(b.control[0], (Offset{0, 1})) << angle;
        }
        Bezier tall = curve_of({1, INFINITY}, {1, 0}, {1, 0}, {1, 0});
        tall.rotate(30);
        EXPECT_EQ(tall.control[0], (Offset{0, 0}));

        Bezier arch = curve_of({0, 0}, {0, 1}, {2, 1}, {2, 0});
        EXPECT_EQ(arch.extract(0, 1), arch);
        Bezier second_half = arch.extract(0.5, 1);
        EXPECT_EQ(second_half.control[0], arch.curve_point(0.5));
        EXPECT_EQ(second_half.control[3], arch.control[3]);
        Bezier middle = arch.extract(0.25, 0.75);
        EXPECT_DOUBLE_EQ(middle.control[0].x, arch.curve_point(0.25).x);
        EXPECT_DOUBLE_EQ(middle.control[3].x, arch.curve_point(0.75).x);
        EXPECT_DOUBLE_EQ(middle.control[3].y, arch.curve_point(0.75).y);

        std::string err = stderr_of([&] { arch.extract(0.5, 0.5); });
        EXPECT_NE(err.find("lower bezier extract value not less than upper value: curve may have bad shape"),
                  std::string::npos);
        err = stderr_of([&] { arch.extract(-0.5, 1); });
        EXPECT_NE(err.find("bezier extract arguments outside of limits: curve may have bad shape"), std::string::npos);
    });
}

TEST(KestrunBezier, SchemeProcedures) {
    const std::vector<Case> cases = {
        {"(vd:bezier-extent '((0 . 0) (0 . 1) (2 . 1) (2 . 0)) 1)", "(0.0 . 0.75)"},
        {"(vd:bezier-extract '((0 . 0) (1 . 0) (2 . 0) (3 . 0)) 0 1)", "((0.0 . 0.0) (1.0 . 0.0) (2.0 . 0.0) (3.0 . 0.0))"},
        {"(vd:bezier-extent '((0 . 0) (0 . 1) (2 . 1) (2 . 0)) 2)", "ERROR wrong-type-arg: In procedure "
                                                                    "vd:bezier-extent: Wrong type argument in position "
                                                                    "2 (expecting axis): 2"},
        {"(vd:bezier-extent '((0 . 0) (0 . 1) (2 . 1)) 0)", "ERROR wrong-type-arg: In procedure vd:bezier-extent: "
                                                            "Wrong type argument in position 1 (expecting list of four "
                                                            "number pairs): ((0 . 0) (0 . 1) (2 . 1))"},
        {"(vd:bezier-extract '((0 . 0) (1 . 0) (2 . 0) (3 . 0)) 0 'x)", "ERROR wrong-type-arg: In procedure "
                                                                       "vd:bezier-extract: Wrong type argument in "
                                                                       "position 3 (expecting real number): x"},
    };
    EXPECT_ENGINE_CASES(cases);
}
