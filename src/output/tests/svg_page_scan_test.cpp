#include "output/svg_page_scan.hpp"
#include "svg_test_support.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace ondrel::output {
namespace {

using Bounds = SVGPageScan::Bounds;
using Staff = SVGPageScan::Staff;
using HLine = SVGPageScan::HLine;

// A positioned group drawing one line, as the engraver writes staff lines.
std::string drawnLine(double x, double y, const std::string& line) {
    return "<g transform=\"translate(" + std::to_string(x) + ", " + std::to_string(y) + ")\">\n" + line + "\n</g>\n";
}

std::string staffLine(double y, double x1 = 0, double x2 = 100, const std::string& width = "0.1") {
    return drawnLine(10, y,
                     "<line stroke-width=\"" + width + "\" x1=\"" + std::to_string(x1) + "\" y1=\"0\" x2=\"" +
                         std::to_string(x2) + "\" y2=\"0\"/>");
}

std::string fiveLines(double top, double gap = 1) {
    std::string out;
    for (int k = 0; k < 5; ++k) {
        out += staffLine(top + k * gap);
    }
    return out;
}

TEST(SVGPageScan, PathBounds) {
    struct Case {
        std::string d;
        std::optional<Bounds> bounds;
    };
    const Case cases[] = {
        {"M 10 20 30 40", Bounds{10, 20, 30, 40}},
        {"M-1-2", Bounds{-1, -2, -1, -2}},
        {"M1.5.5", Bounds{1.5, 0.5, 1.5, 0.5}},
        {"M1e-2,3", Bounds{0.01, 3, 0.01, 3}},
        {"M 1 2 l 3 0 z l 1 1", Bounds{1, 2, 4, 3}},
        {"M0.2 0.5 C0.6 0.9 1.2 0.5 1.3 0 Z", Bounds{0.2, 0, 1.3, 0.9}},
        // A tab or a carriage return is no separator: the token that holds it is dropped.
        {"M1\t2 L3 4", Bounds{3, 4, 3, 4}},
        {"M1\r\n2", std::nullopt},
        {"5 5 L", std::nullopt},
        {"Z", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SVGPageScan::pathBounds(c.d), c.bounds) << c.d;
    }
}

TEST(SVGPageScan, ThreeSystemPage) {
    const SVGPageScan scan(svgFixture("three_systems.svg"));
    EXPECT_EQ(scan.viewBox, (std::vector<double>{0, 0, 210, 297}));
    EXPECT_EQ(scan.widthMillimetres, 210);

    // The head path is flipped by its scale; its box still runs top to bottom.
    ASSERT_EQ(scan.noteHeads.size(), 1u);
    const auto& head = scan.noteHeads[0];
    EXPECT_EQ(head.line, 3);
    EXPECT_EQ(head.character, 4);
    EXPECT_EQ(head.startsBar, 1);
    EXPECT_DOUBLE_EQ(head.x0, 20.2);
    EXPECT_DOUBLE_EQ(head.x1, 21.3);
    EXPECT_DOUBLE_EQ(head.y0, 22.6);
    EXPECT_DOUBLE_EQ(head.y1, 23.5);
    EXPECT_DOUBLE_EQ(head.centre().x, 20.75);

    std::vector<std::vector<double>> barLines;
    for (const auto& line : scan.barLines) {
        barLines.push_back({double(line.bar), double(line.piece), line.x, line.y});
        EXPECT_FALSE(line.systemExtent.has_value());
    }
    EXPECT_EQ(barLines, (std::vector<std::vector<double>>{{2, 0, 50, 24},
                                                          {3, 0, 90, 24},
                                                          {4, -1, 190, 24},
                                                          {4, 1, 15, 64},
                                                          {5, 0, 100, 64},
                                                          {6, 0, 150, 64},
                                                          {7, 0, 60, 104},
                                                          {8, 0, 190, 104}}));
    ASSERT_EQ(scan.barStarts.size(), 1u);
    EXPECT_EQ(scan.barStarts[0], (SVGPageScan::BarStart{6, 12, 104}));

    // Fifteen staff lines of the prevailing width; the ledger line, the dashed line and the
    // line of another width are left out.
    ASSERT_EQ(scan.staffLines.size(), 15u);
    EXPECT_EQ(scan.staffLines.front(), (HLine{20, 10, 190}));
    EXPECT_EQ(scan.staves(), (std::vector<Staff>{{20, 24}, {60, 64}, {100, 104}}));
    using System = SVGPageScan::System;
    EXPECT_EQ(scan.systems(1), (std::vector<System>{{20, 24, 10, 190}, {60, 64, 10, 190}, {100, 104, 10, 190}}));
    EXPECT_EQ(scan.systems(3), (std::vector<System>{{20, 104, 10, 190}}));
    EXPECT_EQ(scan.systems(2), std::nullopt);
    EXPECT_EQ(scan.systems(0), std::nullopt);
    EXPECT_EQ(scan.stavesBySystem(3), (std::vector<std::vector<Staff>>{{{20, 24}, {60, 64}, {100, 104}}}));
}

TEST(SVGPageScan, PageSize) {
    struct Case {
        std::string text;
        std::vector<double> viewBox;
        std::optional<double> width;
    };
    const Case cases[] = {
        {"<svg width=\"210mm\" viewBox=\"0 0 210 297\">", {0, 0, 210, 297}, 210},
        {"<svg width=\"210pt\" viewBox=\"0  0 210 x 297\">", {0, 0, 210, 297}, std::nullopt},
        // Commas make no numbers, so the next "<svg" line is read.
        {"<svg viewBox=\"0,0,210,297\" width=\"1mm\">\n<svg viewBox=\"1 2 3\" width=\"5mm\">", {1, 2, 3}, 5},
        {"<svg width=\"210mm\">", {}, std::nullopt},
        {"<g viewBox=\"0 0 1 1\" width=\"2mm\">", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        const SVGPageScan scan(c.text);
        EXPECT_EQ(scan.viewBox, c.viewBox) << c.text;
        EXPECT_EQ(scan.widthMillimetres, c.width) << c.text;
        EXPECT_TRUE(scan.noteHeads.empty() && scan.barLines.empty() && scan.barStarts.empty());
    }
}

TEST(SVGPageScan, MarksAndTheirPositions) {
    const std::string at = "<g transform=\"translate(5, 7)\">\n";
    // A system extent needs both values.
    const SVGPageScan extent("<g data-bar=\"3\" data-break=\"0\" data-sys-y0=\"-1\" data-sys-y1=\"4\">\n" + at +
                             "<g data-bar=\"4\" data-break=\"0\" data-sys-y0=\"-1\">\n" + at);
    ASSERT_EQ(extent.barLines.size(), 2u);
    EXPECT_EQ(extent.barLines[0].systemExtent, (SVGPageScan::SystemExtent{3, 8}));
    EXPECT_EQ(extent.barLines[1].systemExtent, std::nullopt);

    // The position must come within three lines.
    EXPECT_EQ(SVGPageScan("<g data-bar=\"3\" data-break=\"0\">\n\n\n" + at).barLines.size(), 1u);
    EXPECT_TRUE(SVGPageScan("<g data-bar=\"3\" data-break=\"0\">\n\n\n\n" + at).barLines.empty());
    EXPECT_TRUE(SVGPageScan("<g data-start=\"3\">\n\n\n\n" + at).barStarts.empty());
    // Values that are not whole numbers give no mark.
    EXPECT_TRUE(SVGPageScan("<g data-bar=\" 3\" data-break=\"0\">\n" + at).barLines.empty());
    EXPECT_TRUE(SVGPageScan("<g data-bar=\"3\" data-break=\"0.5\">\n" + at).barLines.empty());
    EXPECT_EQ(SVGPageScan("<g data-bar=\"+3\" data-break=\"-1\">\n" + at).barLines.at(0).bar, 3);

    // A bar-line mark without data-break is tested as a bar start instead.
    const SVGPageScan fallsThrough("<g data-bar=\"3\"><g data-start=\"9\">\n" + at);
    EXPECT_TRUE(fallsThrough.barLines.empty());
    EXPECT_EQ(fallsThrough.barStarts, (std::vector<SVGPageScan::BarStart>{{9, 5, 7}}));
    // "translate" needs exactly two numbers between commas.
    EXPECT_TRUE(SVGPageScan("<g data-start=\"1\">\n<g transform=\"translate(5 7)\">\n").barStarts.empty());
    EXPECT_EQ(SVGPageScan("<g data-start=\"1\">\n<g transform=\"translate( 5 ,, 7 )\">\n").barStarts.size(), 1u);
}

TEST(SVGPageScan, NoteHeads) {
    const std::string open = "<g class=\"NoteHead\" data-head=\"1\" data-start=\"x\">\n";
    const std::string link = "<a xlink:href=\"textedit:///s.vd:12:3:4\">\n";
    const std::string at = "<g transform=\"translate(5, 7)\">\n";
    // Without a path after the position: the default box.
    const SVGPageScan noPath(open + link + at + "<text>x</text>\n");
    ASSERT_EQ(noPath.noteHeads.size(), 1u);
    EXPECT_EQ(noPath.noteHeads[0], (SVGPageScan::NoteHead{12, 3, std::nullopt, 5, 7, 6.3, 7}));
    // "d" is not read from the end of "id".
    const SVGPageScan idOnly(open + link + at + "<path id=\"M 0 0 L 9 9\"/>\n");
    EXPECT_EQ(idOnly.noteHeads.at(0).x1, 6.3);
    const SVGPageScan scaled(open + link + at + "<path transform=\"scale(2, 0.5)\" d=\"M1 2 L3 4\"/>\n");
    EXPECT_EQ(scaled.noteHeads.at(0), (SVGPageScan::NoteHead{12, 3, std::nullopt, 7, 8, 11, 9}));
    // A position before the link, a next marked group or a link that does not read: no head.
    EXPECT_TRUE(SVGPageScan(open + at + link + at + "<path d=\"M0 0\"/>\n").noteHeads.empty());
    EXPECT_TRUE(SVGPageScan(open + link + "<g data-bar=\"1\">\n" + at).noteHeads.empty());
    EXPECT_TRUE(SVGPageScan(open + "<a xlink:href=\"file:///s.vd:12:3:4\">\n" + at).noteHeads.empty());
    // A link and a position at the end of the page still make a head.
    EXPECT_EQ(SVGPageScan(open + link + at).noteHeads.size(), 1u);
}

TEST(SVGPageScan, StaffLinesAndStaves) {
    // Right to left, too short, sloping and dashed lines are no staff lines; neither is a
    // line read through "dx1".
    const SVGPageScan rejected(staffLine(1, 100, 0) + staffLine(2, 0, 6) +
                               drawnLine(0, 3, "<line x1=\"0\" y1=\"0\" x2=\"50\" y2=\"1\"/>") +
                               drawnLine(0, 4, "<line stroke-dasharray=\"1\" x1=\"0\" y1=\"0\" x2=\"50\" y2=\"0\"/>") +
                               drawnLine(0, 5, "<line dx1=\"0\" y1=\"0\" x2=\"50\" y2=\"0\"/>"));
    EXPECT_TRUE(rejected.staffLines.empty());
    EXPECT_EQ(SVGPageScan(staffLine(1, 0, 6.5)).staffLines, (std::vector<HLine>{{1, 10, 16.5}}));

    // Equally frequent widths: the thinner wins.
    const SVGPageScan widths(staffLine(1, 0, 50, "0.2") + staffLine(2, 0, 50, "0.1"));
    EXPECT_EQ(widths.staffLines, (std::vector<HLine>{{2, 10, 60}}));

    // Segments at one height count once; 2.5 apart begins a new cluster; a lone line is no staff.
    const SVGPageScan clusters(staffLine(10) + staffLine(10, 200, 300) + staffLine(11) + staffLine(13.5) +
                               staffLine(14) + staffLine(30));
    EXPECT_EQ(clusters.staves(), (std::vector<Staff>{{10, 11}, {13.5, 14}}));

    // Six lines below a five-line staff extend it; six at the top stand alone.
    std::string six;
    for (int k = 0; k < 6; ++k) six += staffLine(40 + k);
    const SVGPageScan merged(fiveLines(20) + six);
    EXPECT_EQ(merged.staves(), (std::vector<Staff>{{20, 24}, {40, 45}}));
    EXPECT_EQ(merged.stavesBySystem(1), (std::vector<std::vector<Staff>>{{{20, 45}}}));
    const SVGPageScan sixOnTop(six + fiveLines(60));
    EXPECT_EQ(sixOnTop.stavesBySystem(1), (std::vector<std::vector<Staff>>{{{40, 45}}, {{60, 64}}}));
    EXPECT_EQ(sixOnTop.systems(2), (std::vector<SVGPageScan::System>{{40, 64, 10, 110}}));
    EXPECT_EQ(SVGPageScan("").systems(1), std::nullopt);
}

} // namespace
} // namespace ondrel::output
