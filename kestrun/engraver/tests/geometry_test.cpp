// Geometry values, interval sets and the shared routines of the layout code.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine_support.hpp"
#include "engraver/geometry.hpp"
#include "engraver/interval_set.hpp"
#include "engraver/misc.hpp"
#include "engraver/program_option.hpp"

using namespace kestrun::geometry;
using kestrun::interval_set::IntervalSet;
using kestrun_scheme::scheme_test::outcome;
namespace val = kestrun_scheme::value;

namespace {
constexpr double DOUBLE_INF = std::numeric_limits<double>::infinity();
std::string write(val::Value v) { return kestrun_scheme::printer::write_string(v); }
} // namespace

TEST(KestrunGeometry, SchemeConversions) {
    auto out = kestrun::engine_test::on_engine([] {
        auto read = [](const char* text) { return kestrun_scheme::eval::eval_str(text); };
        std::vector<std::string> r;
        Interval i = Interval::from_value(read("3"));
        r.push_back(std::to_string(i.low) + " " + std::to_string(i.high));
        i = Interval::from_value(read("'(\"a\" . 2)"));
        r.push_back(std::to_string(i.low) + " " + std::to_string(i.high));
        Offset o = Offset::from_value(read("'()"));
        r.push_back(std::to_string(o.x) + " " + std::to_string(o.y));
        Drul<double> d = drul_from_value(read("'(1 . \"x\")"), {7, 8});
        r.push_back(std::to_string(d.left) + " " + std::to_string(d.right));
        r.push_back(write(Offset::to_value({1, 2})));
        r.push_back(std::to_string(is_number_pair(read("'(1 . 2.5)"))) + std::to_string(is_number_pair(read("'(1 . a)"))));
        return r;
    });
    EXPECT_EQ(out[0], "inf -inf");
    EXPECT_EQ(out[1], "0.000000 2.000000");
    EXPECT_EQ(out[2], "0.000000 0.000000");
    EXPECT_EQ(out[3], "7.000000 8.000000");
    EXPECT_EQ(out[4], "(1.0 . 2.0)");
    EXPECT_EQ(out[5], "10");
}

TEST(KestrunGeometry, AnglesAndDirections) {
    const std::pair<Offset, double> angles[] = {
        {{1, 0}, 0},     {{1, 1}, 45},     {{0, 1}, 90},   {{-1, 1}, 135}, {{-1, 0}, 180},
        {{-1, -1}, -135}, {{0, -1}, -90}, {{1, -1}, -45}, {{0, 0}, 0},
    };
    for (auto [o, a] : angles) EXPECT_EQ(Offset::angle_degrees(o), a) << o.x << "," << o.y;
    EXPECT_EQ(Offset::direction({DOUBLE_INF, 5}), (Offset{1, 0}));
    EXPECT_EQ(Offset::direction({0, 0}), (Offset{0, 0}));
    Offset d = Offset::direction({3, 4});
    EXPECT_DOUBLE_EQ(d.x, 0.6);
    EXPECT_DOUBLE_EQ(d.y, 0.8);
}

TEST(KestrunIntervalSet, ComplementNearestPointAndUnion) {
    EXPECT_EQ(IntervalSet::complement({{{0, 1}}}).intervals, (std::vector<Interval>{{-DOUBLE_INF, 0}, {1, DOUBLE_INF}}));
    EXPECT_TRUE(IntervalSet::complement({{{-DOUBLE_INF, DOUBLE_INF}}}).intervals.empty());
    EXPECT_EQ(IntervalSet::complement({}).intervals, (std::vector<Interval>{{-DOUBLE_INF, DOUBLE_INF}}));
    IntervalSet s{{{0, 1}, {3, 4}}};
    EXPECT_EQ(IntervalSet::nearest_point(s, 2, 0), 1);   // a tie goes down
    EXPECT_EQ(IntervalSet::nearest_point(s, 2.5, 0), 3);
    EXPECT_EQ(IntervalSet::nearest_point(s, 0.5, 0), 0.5);
    EXPECT_EQ(IntervalSet::nearest_point(s, 2, 1), 3);
    EXPECT_EQ(IntervalSet::nearest_point(s, 2.9, -1), 1);
    EXPECT_EQ(IntervalSet::nearest_point({}, 2, 0), -DOUBLE_INF);
    EXPECT_EQ(IntervalSet::interval_union({{3, 4}, {0, 1}, {1, 2}}).intervals, (std::vector<Interval>{{0, 2}, {3, 4}}));
    EXPECT_EQ(IntervalSet::interval_union({{0, 1}, {5, 2}}).intervals, (std::vector<Interval>{{0, 1}}));
}

TEST(KestrunSharedRoutines, LeastSquares) {
    const std::pair<double, double> line[] = {{0, 1}, {1, 3}};
    EXPECT_EQ(kestrun::misc::minimise_least_squares(line), (std::pair<double, double>{2, 1}));
    ::testing::internal::CaptureStderr();
    const std::pair<double, double> point[] = {{2, 5}};
    auto fits = kestrun::engine_test::on_engine([&] {
        return std::make_pair(kestrun::misc::minimise_least_squares(point), kestrun::misc::minimise_least_squares({}));
    });
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(fits.first, (std::pair<double, double>{0, 5}));
    EXPECT_EQ(fits.second, (std::pair<double, double>{0, 0}));
    EXPECT_NE(err.find("programming error: minimise_least_squares ():  Nothing to minimise\n"), std::string::npos)
        << err;
}

TEST(KestrunSharedRoutines, AssocGetNameSetsAndLists) {
    auto out = kestrun::engine_test::on_engine([] {
        auto read = [](const char* text) { return kestrun_scheme::eval::eval_str(text); };
        auto get = [&](const char* alist) {
            val::Value v = kestrun::misc::vd_assoc_get(val::intern("a"), read(alist), val::intern("dflt"));
            if (!v.failed()) return write(v);
            auto [k, a] = kestrun_scheme::error::pending();
            return "ERROR " + kestrun_scheme::error::describe(k, a);
        };
        std::vector<std::string> r = {get("'((a . 1) (b . 2))"), get("'((b . 2))"), get("'((b . 2) x)"),
                                      get("#(1)")};
        kestrun::program_option::internal_set_option(val::intern("tall-page-formats"), val::Value::str("svg,pdf,svg"));
        r.push_back(write(kestrun::misc::program_option_name_set("tall-page-formats")));
        r.push_back(write(kestrun::misc::colour_list(0.5, 0, 1)));
        r.push_back(write(kestrun::misc::list_copy_with_tail(read("'(1 2)"), read("'(3)"))));
        r.push_back(write(kestrun::misc::list_copy_with_tail(read("'(1 . 2)"), read("'(3)"))));
        val::Value slot = read("'(1)");
        kestrun::misc::append_to_list_slot(slot, val::Value::fixnum(2));
        r.push_back(write(slot));
        return r;
    });
    EXPECT_EQ(out[0], "1");
    EXPECT_EQ(out[1], "dflt");
    EXPECT_EQ(out[2], "ERROR In procedure assq: Wrong type argument in position 2 (expecting association list): ((b . 2) x)");
    EXPECT_EQ(out[3], "ERROR In procedure vd:assoc-get: Wrong type argument in position 2 (expecting list): #(1)");
    EXPECT_EQ(out[4], "(\"svg\" \"pdf\")");
    EXPECT_EQ(out[5], "(0.5 0.0 1.0 1.0)");
    EXPECT_EQ(out[6], "(1 2 3)");
    EXPECT_EQ(out[7], "(3)");
    EXPECT_EQ(out[8], "(1 2)");
}
