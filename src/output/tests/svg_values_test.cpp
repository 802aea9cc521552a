#include "output/svg_values.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ondrel::output {
namespace {

using PathSegment = SVGPage::Segment;
using Paint = SVGPage::Paint;

TEST(SVGNumbers, PlainNumbersReadWithoutUnitsOrLineBreaks) {
    EXPECT_EQ(parseNumber(std::nullopt), 0);
    EXPECT_EQ(parseNumber(" 2.5\t"), 2.5);
    EXPECT_EQ(parseNumber("+1e2"), 100);
    EXPECT_EQ(parseNumber("0x10"), 16);
    EXPECT_EQ(parseNumber("12px"), 0);
    EXPECT_EQ(parseNumber("12\n"), 0);
    EXPECT_EQ(parseNumber("inf"), 0);
    EXPECT_EQ(parseNumber("nan"), 0);
    EXPECT_EQ(parseNumber("1,5"), 0);
}

TEST(SVGNumbers, NumberListsDropWhatDoesNotRead) {
    EXPECT_EQ(parseNumberList("0,0 100 50"), (std::vector<double>{0, 0, 100, 50}));
    EXPECT_EQ(parseNumberList("0 0 word 100\r\n50"), (std::vector<double>{0, 0, 100, 50}));
    EXPECT_TRUE(parseNumberList(" , ").empty());
    ASSERT_EQ(parseNumberList("inf").size(), 1U);
    EXPECT_TRUE(std::isinf(parseNumberList("inf")[0]));
}

TEST(SVGNumbers, LengthsBecomePoints) {
    EXPECT_EQ(parseLength("8.5in"), 612);
    EXPECT_EQ(parseLength("1pt"), 1);
    EXPECT_EQ(parseLength("96px"), 72);
    EXPECT_EQ(parseLength("800"), 600);
    EXPECT_NEAR(*parseLength(" 210mm "), 595.2756, 1e-4);
    for (const char* absent : {"0mm", "-3pt", "12 mm", "12MM", "mm", "", "inf"}) {
        EXPECT_FALSE(parseLength(absent)) << absent;
    }
    EXPECT_FALSE(parseLength(std::nullopt));
}

TEST(SVGPaints, ColoursKeywordsAndReferences) {
    const Paint orange = Paint::rgb(255, 136, 0);
    EXPECT_EQ(parsePaint("#F80", Paint::none()), orange);
    EXPECT_EQ(parsePaint("#ff8800", Paint::none()), orange);
    EXPECT_EQ(parsePaint(" none ", Paint::currentColor()), Paint::none());
    EXPECT_EQ(parsePaint("currentColor", Paint::none()), Paint::currentColor());
    EXPECT_EQ(parsePaint("URL(#gradient)", Paint::currentColor()), Paint::none());
    for (const char* other : {"#ff880", "#ggg", "black", "rgb(1,2,3)", "#"}) {
        EXPECT_EQ(parsePaint(other, Paint::none()), Paint::currentColor()) << other;
    }
    EXPECT_EQ(parsePaint(std::nullopt, Paint::none()), Paint::none());
    EXPECT_EQ(parsePaint(" \t", Paint::rgb(1, 2, 3)), Paint::rgb(1, 2, 3));
}

void expectMaps(const SVGPage::Transform& t, double x, double y, double toX, double toY) {
    const auto [mx, my] = t.apply(x, y);
    EXPECT_NEAR(mx, toX, 1e-12);
    EXPECT_NEAR(my, toY, 1e-12);
}

TEST(SVGTransforms, ListsApplyTheirRightmostItemFirst) {
    EXPECT_EQ(parseTransformList("translate(10)"), (SVGPage::Transform{1, 0, 0, 1, 10, 0}));
    expectMaps(parseTransformList("translate(10, 20) scale(2)"), 1, 1, 12, 22);
    expectMaps(parseTransformList("scale(2) translate(10,20)"), 1, 1, 22, 42);
    expectMaps(parseTransformList("rotate(90)"), 1, 0, 0, 1);
    expectMaps(parseTransformList("rotate(90 10 10)"), 10, 10, 10, 10);
    expectMaps(parseTransformList("skewX(45)"), 0, 1, 1, 1);
    expectMaps(parseTransformList("matrix(1 0 0 1 3 4)"), 0, 0, 3, 4);
}

TEST(SVGTransforms, ItemsThatDoNotFitAddNothing) {
    const SVGPage::Transform moved{1, 0, 0, 1, 5, 0};
    EXPECT_EQ(parseTransformList("matrix(1 2 3 4 5) translate(5)"), moved);
    EXPECT_EQ(parseTransformList("skewX(1 2) translate(5)"), moved);
    EXPECT_EQ(parseTransformList("spin(30) translate(5)"), moved);
    EXPECT_EQ(parseTransformList("translate(5) scale(2"), moved);
    EXPECT_EQ(parseTransformList("scale(1e200) scale(1e200)"), SVGPage::Transform::identity());
    EXPECT_EQ(parseTransformList(""), SVGPage::Transform::identity());
}

TEST(SVGPathData, CommandsResolveToAbsoluteSegments) {
    EXPECT_TRUE(parsePathData("10").empty());
    EXPECT_TRUE(parsePathData("hello").empty());
    EXPECT_EQ(parsePathData("M 0 0 10 10 20 0"),
              (std::vector{PathSegment::move(0, 0), PathSegment::line(10, 10), PathSegment::line(20, 0)}));
    EXPECT_EQ(parsePathData("m 1 1 l 2 2"), (std::vector{PathSegment::move(1, 1), PathSegment::line(3, 3)}));
    EXPECT_EQ(parsePathData("M1 1h4v2H0V0z"),
              (std::vector{PathSegment::move(1, 1), PathSegment::line(5, 1), PathSegment::line(5, 3), PathSegment::line(0, 3),
                           PathSegment::line(0, 0), PathSegment::close()}));
    // Implicit repeats, and a number that runs straight into the next one.
    EXPECT_EQ(parsePathData("M0,0L1.5.5-2-3"),
              (std::vector{PathSegment::move(0, 0), PathSegment::line(1.5, 0.5), PathSegment::line(-2, -3)}));
}

TEST(SVGPathData, CurvesReflectTheirControlPoints) {
    EXPECT_EQ(parsePathData("M0 0 L10 0 S 20 10 30 0"),
              (std::vector{PathSegment::move(0, 0), PathSegment::line(10, 0), PathSegment::curve(10, 0, 20, 10, 30, 0)}));
    EXPECT_EQ(parsePathData("M0 0 C 0 10 10 10 10 0 s 10 -10 10 0"),
              (std::vector{PathSegment::move(0, 0), PathSegment::curve(0, 10, 10, 10, 10, 0),
                           PathSegment::curve(10, -10, 20, -10, 20, 0)}));
    EXPECT_EQ(parsePathData("M0 0 Q 5 10 10 0 T 20 0"),
              (std::vector{PathSegment::move(0, 0), PathSegment::quad(5, 10, 10, 0), PathSegment::quad(15, -10, 20, 0)}));
    EXPECT_EQ(parsePathData("M0 0 T 4 0"), (std::vector{PathSegment::move(0, 0), PathSegment::quad(0, 0, 4, 0)}));
}

TEST(SVGPathData, ArcsAreLinesToTheirEnds) {
    const std::vector expected{PathSegment::move(0, 0), PathSegment::line(10, 5)};
    EXPECT_EQ(parsePathData("M0 0 A 5 5 0 1 0 10 5"), expected);
    EXPECT_EQ(parsePathData("M0 0 a5,5 0 1010,5"), expected);
}

TEST(SVGPathData, TheFirstErrorEndsThePath) {
    const std::vector start{PathSegment::move(0, 0), PathSegment::line(1, 1)};
    EXPECT_EQ(parsePathData("M0 0 L1 1 L 2"), start);
    EXPECT_EQ(parsePathData("M0 0 L1 1 X 3 3"), start);
    EXPECT_EQ(parsePathData("M0 0 L1 1 Z 3 3"), (std::vector{PathSegment::move(0, 0), PathSegment::line(1, 1), PathSegment::close()}));
    EXPECT_EQ(parsePathData("M0 0 L1 1 L 1e999 2"), start);
    EXPECT_EQ(parsePathData("M0 0 L1 1 L . 2"), start);
    EXPECT_EQ(parsePathData("M0 0 L1 1 L - 2"), start);
}

TEST(SVGPathData, NumberScanner) {
    PathCursor cursor("1.5.5 -.5e2, 1e3 1e");
    EXPECT_EQ(cursor.nextNumber(), 1.5);
    EXPECT_EQ(cursor.nextNumber(), 0.5);
    EXPECT_EQ(cursor.nextNumber(), -50);
    EXPECT_EQ(cursor.nextNumber(), 1000);
    EXPECT_EQ(cursor.nextNumber(), 1);
    EXPECT_EQ(cursor.nextNumber(), std::nullopt);
    EXPECT_EQ(cursor.bytes.substr(cursor.position), "e");
}

TEST(SVGRects, CornersRoundOnlyWithBothRadii) {
    const std::vector<PathSegment> plain{PathSegment::move(1, 2), PathSegment::line(21, 2), PathSegment::line(21, 12),
                                     PathSegment::line(1, 12), PathSegment::close()};
    EXPECT_EQ(rectOutline({{"x", "1"}, {"y", "2"}, {"width", "20"}, {"height", "10"}}), plain);
    EXPECT_EQ(rectOutline({{"x", "1"}, {"y", "2"}, {"width", "20"}, {"height", "10"}, {"rx", "0"}, {"ry", "5"}}),
              plain);
    EXPECT_TRUE(rectOutline({{"width", "0"}, {"height", "10"}}).empty());

    const std::vector<PathSegment> rounded = rectOutline({{"width", "20"}, {"height", "10"}, {"rx", "5"}});
    ASSERT_EQ(rounded.size(), 10U);
    EXPECT_EQ(rounded[0], PathSegment::move(5, 0));
    EXPECT_EQ(rounded[3], PathSegment::line(20, 5));

    // rx beyond half the width is held at half the width.
    const std::vector<PathSegment> clamped = rectOutline({{"width", "10"}, {"height", "40"}, {"rx", "50"}, {"ry", "3"}});
    ASSERT_EQ(clamped.size(), 10U);
    EXPECT_EQ(clamped[0], PathSegment::move(5, 0));
    EXPECT_EQ(clamped[1], PathSegment::line(5, 0));
    EXPECT_EQ(clamped[3], PathSegment::line(10, 37));
}

} // namespace
} // namespace ondrel::output
