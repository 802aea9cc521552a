#include "output/bar_placement.hpp"
#include "output/bars_file.hpp"
#include "sketch/model/song.hpp"
#include "svg_test_support.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace ondrel::output {
namespace {

using Row = BarPlacement::Row;
using Bars = std::vector<std::int64_t>;

// A one-staff page of systems at the given tops (five lines a unit apart, x 10 to 190) and
// the given marks.
std::string pageOfSystems(const std::vector<double>& tops, const std::string& marks,
                          const std::string& viewBox = "0 0 210 297") {
    std::string out = "<svg viewBox=\"" + viewBox + "\">\n";
    for (const double top : tops) {
        for (int k = 0; k < 5; ++k) {
            out += "<g transform=\"translate(10, " + std::to_string(top + k) + ")\">\n"
                   "<line stroke-width=\"0.1\" x1=\"0\" y1=\"0\" x2=\"180\" y2=\"0\"/>\n</g>\n";
        }
    }
    return out + marks + "</svg>\n";
}

std::string barLine(std::int64_t bar, std::int64_t piece, double x, double y, const std::string& extra = "") {
    return "<g data-bar=\"" + std::to_string(bar) + "\" data-break=\"" + std::to_string(piece) + "\"" + extra +
           ">\n<g transform=\"translate(" + std::to_string(x) + ", " + std::to_string(y) + ")\">\n</g>\n</g>\n";
}

BarPlacement placed(const std::vector<std::string>& pages, const Bars& printed, std::int64_t staves = 1) {
    std::vector<SVGPageScan> scans;
    for (const auto& page : pages) {
        scans.emplace_back(page);
    }
    return BarPlacement(scans, printed, staves);
}

TEST(BarPlacement, ThreeSystemPage) {
    const std::string page = svgFixture("three_systems.svg");
    const BarPlacement placement = placed({page}, {7, 1, 2, 3, 4, 5, 6});
    const std::vector<BarBox> expected{
        {1, 0, 0, 0, 10, 50, 20, 24, false},   {2, 0, 0, 0, 50, 90, 20, 24, false},
        {3, 0, 0, 0, 90, 190, 20, 24, false},  {4, 0, 1, 1, 15, 100, 60, 64, false},
        {5, 0, 1, 1, 100, 150, 60, 64, false},
        // Broken without a bar line: the lower system's box wins, from the bar's start mark.
        {6, 0, 2, 2, 11.5, 60, 100, 104, false}, {7, 0, 2, 2, 60, 190, 100, 104, false},
    };
    EXPECT_EQ(placement.bars, expected);
    EXPECT_EQ(placement.labelCount, 8);
    EXPECT_TRUE(placement.unplaced.empty());
    EXPECT_TRUE(placement.systemsRead);
    EXPECT_EQ(placement.rows, (std::vector<Row>{{0, 0, 42, {{20, 24}}}, {0, 42, 82, {{60, 64}}}, {0, 82, 297, {{100, 104}}}}));

    // Three staves that do not group by two: the page is one system spanning them all.
    const BarPlacement oneSystem = placed({page}, {1, 2, 3, 4, 5, 6, 7}, 2);
    EXPECT_FALSE(oneSystem.systemsRead);
    EXPECT_EQ(oneSystem.rows, (std::vector<Row>{{0, 0, 297, {}}}));
    EXPECT_EQ(oneSystem.unplaced, (Bars{1, 2, 3}));
    ASSERT_EQ(oneSystem.bars.size(), 4u);
    EXPECT_EQ(oneSystem.bars[0], (BarBox{4, 0, 0, 0, 15, 100, 20, 104, false}));
    // A right bar line less than a unit right of the left edge makes a bar one unit wide.
    EXPECT_EQ(oneSystem.bars[2], (BarBox{6, 0, 0, 0, 150, 151, 20, 104, false}));
}

TEST(BarPlacement, PagesAndTheirRows) {
    // No pages.
    const BarPlacement none = placed({}, {3, 1, 2});
    EXPECT_TRUE(none.bars.empty() && none.rows.empty());
    EXPECT_EQ(none.labelCount, 0);
    EXPECT_EQ(none.unplaced, (Bars{1, 2, 3}));
    EXPECT_TRUE(none.systemsRead);

    // A page without marks still gets its rows; a three-number view box ends the last row at
    // its system's bottom; system extents from the marks are used when every system has one.
    const BarPlacement unmarked = placed({pageOfSystems({20, 60}, ""), pageOfSystems({30}, "", "0 0 200")}, {1});
    EXPECT_EQ(unmarked.rows, (std::vector<Row>{{0, 0, 42, {{20, 24}}}, {0, 42, 297, {{60, 64}}}, {1, 0, 34, {{30, 34}}}}));
    EXPECT_EQ(unmarked.unplaced, Bars{1});
    const std::string extents = barLine(2, 0, 50, 24, " data-sys-y0=\"-2\" data-sys-y1=\"6\"") +
                                barLine(3, 0, 50, 64, " data-sys-y0=\"0\" data-sys-y1=\"4\"");
    EXPECT_EQ(placed({pageOfSystems({20, 60}, extents)}, {1}).rows,
              (std::vector<Row>{{0, 0, 43, {{20, 24}}}, {0, 43, 297, {{60, 64}}}}));
    const std::string partly = barLine(2, 0, 50, 24, " data-sys-y0=\"-2\" data-sys-y1=\"6\"") + barLine(3, 0, 50, 64);
    EXPECT_EQ(placed({pageOfSystems({20, 60}, partly)}, {1}).rows.at(0).y1, 42);

    // Later pages are counted on; the same bar on a later page wins; duplicates repeat.
    const std::string first = pageOfSystems({20}, barLine(2, 0, 50, 24) + barLine(3, 0, 90, 24));
    const std::string second = pageOfSystems({20, 60}, barLine(2, 0, 40, 24) + barLine(5, 0, 70, 64));
    const BarPlacement twoPages = placed({first, second}, {1, 2, 2, 4, 5, 9});
    EXPECT_EQ(twoPages.labelCount, 4);
    EXPECT_EQ(twoPages.bars, (std::vector<BarBox>{{1, 1, 0, 1, 10, 40, 20, 24, false},
                                                  {2, 1, 0, 1, 40, 190, 20, 24, false},
                                                  {2, 1, 0, 1, 40, 190, 20, 24, false},
                                                  {4, 1, 1, 2, 10, 70, 60, 64, false},
                                                  {5, 1, 1, 2, 70, 190, 60, 64, false}}));
    EXPECT_EQ(twoPages.unplaced, Bars{9});
}

TEST(BarPlacement, MarksOfASystem) {
    // Bar lines above the highest or below the lowest system belong to it; one exactly
    // between two systems belongs to the upper one.
    const std::string marks = barLine(2, 0, 30, 0) + barLine(3, 0, 60, 42) + barLine(5, 0, 40, 43) +
                              barLine(6, 0, 90, 290);
    const BarPlacement edges = placed({pageOfSystems({20, 60}, marks)}, {1, 2, 3, 4, 5, 6});
    EXPECT_EQ(edges.bars, (std::vector<BarBox>{{1, 0, 0, 0, 10, 30, 20, 24, false},
                                               {2, 0, 0, 0, 30, 60, 20, 24, false},
                                               {3, 0, 0, 0, 60, 190, 20, 24, false},
                                               {4, 0, 1, 1, 10, 40, 60, 64, false},
                                               {5, 0, 1, 1, 40, 90, 60, 64, false},
                                               {6, 0, 1, 1, 90, 190, 60, 64, false}}));

    // A bar inside the range without a bar line of its own begins at the system's left; of
    // two lines of one bar the leftmost counts; a closing piece ends the range one bar early.
    const std::string gaps = barLine(2, 0, 30, 24) + barLine(4, 0, 80, 24) + barLine(4, 0, 70, 24) +
                             barLine(5, -1, 190, 24);
    EXPECT_EQ(placed({pageOfSystems({20}, gaps)}, {1, 2, 3, 4, 5}).bars,
              (std::vector<BarBox>{{1, 0, 0, 0, 10, 30, 20, 24, false},
                                   {2, 0, 0, 0, 30, 190, 20, 24, false},
                                   {3, 0, 0, 0, 10, 70, 20, 24, false},
                                   {4, 0, 0, 0, 70, 190, 20, 24, false}}));

    // Extreme numbers from page text neither overflow nor walk every number between.
    const std::string extremes =
        barLine(INT64_MIN, 1, 20, 24) + barLine(INT64_MAX, 0, 100, 24) + barLine(INT64_MIN, 0, 30, 64);
    const BarPlacement farApart = placed({pageOfSystems({20, 60}, extremes)}, {0, INT64_MAX});
    EXPECT_EQ(farApart.bars, (std::vector<BarBox>{{0, 0, 0, 0, 10, 190, 20, 24, false},
                                                  {INT64_MAX, 0, 0, 0, 100, 190, 20, 24, false}}));
}

TEST(BarPlacement, FromASong) {
    // Printed bars from every section, each once; one staff per notes or drums track that is
    // not a voice.
    sketch::Song song;
    const auto section = [](std::int64_t first, std::int64_t last) {
        return sketch::Section{std::nullopt, sketch::Meter(4, 4), sketch::Tempo::standard(), std::nullopt,
                               sketch::BarRange{first, last}};
    };
    song.form.sections = {section(1, 4), section(3, 7)};
    using Kind = sketch::Track::Kind;
    song.tracks = {sketch::Track("melody", Kind::notes), sketch::Track("inner", Kind::notes, true),
                   sketch::Track("harmony", Kind::chords), sketch::Track("kit", Kind::drums),
                   sketch::Track("bass", Kind::figures)};
    const std::vector<std::string> pages{svgFixture("three_systems.svg")};
    const BarPlacement placement(pages, song);
    EXPECT_EQ(placement, placed(pages, {1, 2, 3, 4, 5, 6, 7}, 2));
    EXPECT_EQ(BarsFile::jsonData(pages, song), BarsFile(placement).jsonData());
}

TEST(BarsFile, WrittenAndReadBack) {
    BarPlacement placement = placed({svgFixture("three_systems.svg")}, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    placement.rows.push_back({1, 0.00005, -0.00005, {}});
    placement.bars[0].x0 = 12.3456789;
    placement.bars[0].x1 = 0.00004;
    const BarsFile file(placement);
    EXPECT_EQ(file.bars[0], (BarsFile::Bar{1, 0, 0, 12.3457, 0, 20, 24, false}));
    EXPECT_EQ(file.rows.back(), (BarsFile::Row{1, 0.0001, -0.0001, std::nullopt}));
    EXPECT_EQ(file.rows[0].staves, (std::vector<BarsFile::Staff>{{20, 24}}));
    // The final bar line begins bar 8, which is placed to its right.
    EXPECT_EQ(file.bars.back(), (BarsFile::Bar{8, 2, 0, 190, 191, 100, 104, false}));
    EXPECT_EQ(file.unplaced, (Bars{9}));

    const std::string json = file.jsonData();
    EXPECT_TRUE(json.starts_with("{\n"
                                   "  \"bars\": [\n"
                                   "    {\n"
                                   "      \"interpolated\": false,\n"
                                   "      \"page\": 0,\n"
                                   "      \"printed\": 1,\n"
                                   "      \"row\": 0,\n"
                                   "      \"x0\": 12.3457,\n"))
        << json;
    EXPECT_NE(json.find("\"staves\": [\n"), std::string::npos);
    EXPECT_NE(json.find("\"unplaced\": [\n    9\n  ]"), std::string::npos);
    EXPECT_EQ(BarsFile::decode(json), file);

    // Nothing unplaced and no staves: both members are left out.
    const BarsFile placedAll(placed({svgFixture("three_systems.svg")}, {4}, 2));
    EXPECT_EQ(placedAll.rows.at(0).staves, std::nullopt);
    EXPECT_EQ(placedAll.jsonData().find("unplaced"), std::string::npos);
    EXPECT_EQ(placedAll.jsonData().find("staves"), std::string::npos);

    // No pages: empty lists, and every printed bar unplaced.
    EXPECT_EQ(BarsFile(placed({}, {2, 1})).jsonData(), "{\n  \"bars\": [],\n  \"rows\": [],\n  \"unplaced\": [\n    1,\n    2\n  ]\n}");
}

TEST(BarsFile, Decoding) {
    const std::string bar = R"({"printed": 1, "row": 0, "page": 0, "x0": 1, "x1": 2.5, "y0": 3, "y1": 4, "interpolated": true, "extra": "x"})";
    const BarsFile decoded = BarsFile::decode(R"({"rows": [{"page": 0, "y0": 0, "y1": 10, "note": 1}], "bars": [)" + bar +
                                              R"(], "version": 2})");
    EXPECT_EQ(decoded.bars, (std::vector<BarsFile::Bar>{{1, 0, 0, 1, 2.5, 3, 4, true}}));
    EXPECT_EQ(decoded.rows, (std::vector<BarsFile::Row>{{0, 0, 10, std::nullopt}}));
    EXPECT_EQ(decoded.unplaced, std::nullopt);

    const std::string failing[] = {
        R"({"rows": [], "bars": [{"printed": 1, "row": 0, "page": 0, "x0": 1, "x1": 2, "y0": 3, "y1": 4}]})",
        R"({"rows": [], "bars": [{"printed": 1.5, "row": 0, "page": 0, "x0": 1, "x1": 2, "y0": 3, "y1": 4, "interpolated": false}]})",
        R"({"rows": [], "bars": [{"printed": 1, "row": 0, "page": 0, "x0": "1", "x1": 2, "y0": 3, "y1": 4, "interpolated": false}]})",
        R"({"rows": [{"page": 0, "y0": 0}], "bars": []})",
        R"({"rows": [], "bars": [], "unplaced": [1, "2"]})",
        R"({"rows": [], "bars": [], "unplaced": [18446744073709551615]})",
        R"({"rows": []})",
        R"({"rows": [], "bars": {}})",
        R"([])",
        R"({"rows": [], "bars": [)",
    };
    for (const std::string& json : failing) {
        EXPECT_THROW(BarsFile::decode(json), nlohmann::json::exception) << json;
    }

    // A coordinate that is not finite cannot be written.
    BarsFile infinite;
    infinite.rows.push_back({0, 0, std::numeric_limits<double>::infinity(), std::nullopt});
    EXPECT_THROW(infinite.jsonData(), nlohmann::json::exception);
    BarsFile undefined;
    undefined.bars.push_back({1, 0, 0, std::nan(""), 1, 0, 0, false});
    EXPECT_THROW(undefined.jsonData(), nlohmann::json::exception);
}

} // namespace
} // namespace ondrel::output
