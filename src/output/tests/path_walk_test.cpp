#include "output/bar_box.hpp"
#include "output/path_walk.hpp"
#include "output/svg_links.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace ondrel::output {
namespace {

// One command applied to a pen and an empty box.
struct PenAfter {
    char32_t command;
    PathPoint current;
    PathPoint subpathStart;
    double minX = std::numeric_limits<double>::infinity();
    double maxX = -std::numeric_limits<double>::infinity();
    double minY = std::numeric_limits<double>::infinity();
    double maxY = -std::numeric_limits<double>::infinity();

    PenAfter(char32_t letter, std::vector<double> numbers, PathPoint from = {}) : command(letter), current(from) {
        applyPathCommand(command, numbers, current, subpathStart, minX, maxX, minY, maxY);
        EXPECT_TRUE(numbers.empty()) << "the numbers are used up";
    }
    bool boxEmpty() const { return std::isinf(minX) && std::isinf(minY); }
};

TEST(PathWalk, ApplyPathCommand) {
    // Further pairs after a moveto are linetos that leave the subpath start alone.
    const PenAfter moves(U'M', {10, 20, 30, 40});
    EXPECT_EQ(moves.current, (PathPoint{30, 40}));
    EXPECT_EQ(moves.subpathStart, (PathPoint{10, 20}));
    EXPECT_EQ(moves.command, U'L');
    EXPECT_EQ((std::vector{moves.minX, moves.maxX, moves.minY, moves.maxY}), (std::vector<double>{10, 30, 20, 40}));

    // Relative groups start from the pen; a last, incomplete group is dropped.
    const PenAfter relative(U'm', {1, 2, 3}, {5, 5});
    EXPECT_EQ(relative.current, (PathPoint{6, 7}));
    EXPECT_EQ(relative.subpathStart, (PathPoint{6, 7}));
    EXPECT_EQ(relative.command, U'l');
    const PenAfter twoRelative(U'l', {1, 1, 1, 1}, {5, 5});
    EXPECT_EQ(twoRelative.current, (PathPoint{7, 7}));

    EXPECT_EQ(PenAfter(U'h', {2}, {5, 5}).current, (PathPoint{7, 5}));
    EXPECT_EQ(PenAfter(U'H', {2}, {5, 5}).current, (PathPoint{2, 5}));
    EXPECT_EQ(PenAfter(U'v', {2}, {5, 5}).current, (PathPoint{5, 7}));

    // Control points widen the box; an arc's radii and flags do not.
    const PenAfter curve(U'c', {1, 1, 2, 2, 3, 3});
    EXPECT_EQ(curve.current, (PathPoint{3, 3}));
    EXPECT_EQ((std::vector{curve.minX, curve.maxX, curve.minY, curve.maxY}), (std::vector<double>{1, 3, 1, 3}));
    const PenAfter quad(U'Q', {-4, 9, 2, 2});
    EXPECT_EQ((std::vector{quad.minX, quad.maxX, quad.minY, quad.maxY}), (std::vector<double>{-4, 2, 2, 9}));
    const PenAfter arc(U'A', {5, 5, 0, 0, 1, 10, 10});
    EXPECT_EQ((std::vector{arc.minX, arc.maxX, arc.minY, arc.maxY}), (std::vector<double>{10, 10, 10, 10}));

    // Letters that take no numbers drop them.
    for (const char32_t letter : {U' ', U'z', U'Z', U'x', U'\u00e9'}) {
        const PenAfter dropped(letter, {1, 2, 3, 4}, {5, 5});
        EXPECT_EQ(dropped.current, (PathPoint{5, 5}));
        EXPECT_TRUE(dropped.boxEmpty());
    }
}

TEST(PathWalk, FlushNumber) {
    struct Case {
        std::string token;
        std::optional<double> number;
    };
    const Case cases[] = {
        {"12", 12}, {"+4", 4},       {".5", 0.5},          {"-0.25", -0.25}, {"1.5e3", 1500},
        {"2E-1", 0.2}, {"1e", std::nullopt}, {"-", std::nullopt}, {" 1", std::nullopt}, {"1 ", std::nullopt},
        {"1\t2", std::nullopt},
    };
    for (const Case& c : cases) {
        std::string token = c.token;
        std::vector<double> numbers{7};
        flushNumber(token, numbers);
        EXPECT_TRUE(token.empty()) << c.token;
        const std::vector<double> expected = c.number ? std::vector<double>{7, *c.number} : std::vector<double>{7};
        EXPECT_EQ(numbers, expected) << c.token;
    }
    std::string empty;
    std::vector<double> untouched{1};
    flushNumber(empty, untouched);
    EXPECT_EQ(untouched, std::vector<double>{1});
}

TEST(PathWalk, MostFrequentText) {
    using Result = std::optional<std::pair<std::string, std::int64_t>>;
    EXPECT_EQ(mostFrequentText({{"1.5", 3}, {"0.5", 3}, {"x", 1}}), (Result{{"0.5", 3}}));
    EXPECT_EQ(mostFrequentText({{"abc", 2}, {"-1", 2}}), (Result{{"-1", 2}}));
    EXPECT_EQ(mostFrequentText({{"0.1", 1}, {"0.2", 4}}), (Result{{"0.2", 4}}));
    // Equal counts and equal numbers: the first text in order stays.
    EXPECT_EQ(mostFrequentText({{"0.50", 2}, {".5", 2}}), (Result{{".5", 2}}));
    EXPECT_EQ(mostFrequentText({}), std::nullopt);
}

TEST(PathWalk, StripLinks) {
    struct Case {
        std::string svg;
        std::string stripped;
    };
    const Case cases[] = {
        {"<a style=\"color:inherit;\" xlink:href=\"textedit:///a.vd:1:2:3\">\n<path d=\"M0 0\"/>\n</a>\n",
         "<path d=\"M0 0\"/>\n"},
        {"<g><a\txlink:href=\"x\"><path/></a></g>", "<g><path/></g>"},
        // Only the line feed right after a tag goes with it.
        {"<a href=\"x\">\n\n<path/></a>\nend", "\n<path/>end"},
        {"<a>kept</a>", "<a>kept"},
        {"<abbr title=\"x\">", "<abbr title=\"x\">"},
        {"<a href=\"never closed", "<a href=\"never closed"},
        {"<a href=\"x\" title=\"multi\nline\">text</a>", "text"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(stripLinks(c.svg), c.stripped) << c.svg;
    }
}

TEST(PathWalk, BarBoxesCompareEveryField) {
    const BarBox box{3, 0, 1, 1, 10, 20, 30, 40, false};
    BarBox interpolated = box;
    interpolated.interpolated = true;
    EXPECT_EQ(box, (BarBox{3, 0, 1, 1, 10, 20, 30, 40, false}));
    EXPECT_NE(box, interpolated);
}

} // namespace
} // namespace ondrel::output
