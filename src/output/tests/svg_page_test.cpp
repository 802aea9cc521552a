#include "output/svg_page.hpp"
#include "output/svg_page_reader.hpp"
#include "svg_test_support.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ondrel::output {
namespace {

using Failure = SVGPage::Failure;
using Kind = SVGPage::Failure::Kind;
using Paint = SVGPage::Paint;
using PathSegment = SVGPage::Segment;

// The failure that reading the bytes throws; none when they read.
std::optional<Kind> failureOf(std::string_view data) {
    try {
        SVGPage page(data);
        return std::nullopt;
    } catch (const Failure& failure) {
        return failure.kind;
    }
}

const SVGPage::Shape& shapeAt(const SVGPage& page, std::size_t n) { return std::get<SVGPage::Shape>(page.commands.at(n).value); }
const SVGPage::Text& textAt(const SVGPage& page, std::size_t n) { return std::get<SVGPage::Text>(page.commands.at(n).value); }

TEST(SVGPageModel, TheSmallestLinkUnderAPointWins) {
    SVGPage page;
    page.links = {{"textedit:outer", 0, 0, 10, 10}, {"textedit:inner", 2, 2, 4, 4}, {"textedit:twin", 2, 2, 4, 4},
                  {"textedit:stem", 8, 0, 8, 10}};
    EXPECT_EQ(page.link(3, 3)->href, "textedit:inner");
    EXPECT_EQ(page.link(4, 2)->href, "textedit:inner");
    EXPECT_EQ(page.link(0, 10)->href, "textedit:outer");
    EXPECT_EQ(page.link(8, 5)->href, "textedit:stem");
    EXPECT_FALSE(page.link(11, 5));
    EXPECT_FALSE(page.link(std::numeric_limits<double>::quiet_NaN(), 5));
}

TEST(SVGPageModel, TransformsConcatenateFirstThenSecond) {
    const SVGPage::Transform t{1, 2, 3, 4, 5, 6};
    const SVGPage::Transform identity = SVGPage::Transform::identity();
    EXPECT_EQ(identity.concatenating(t), t);
    EXPECT_EQ(t.concatenating(identity), t);
    const SVGPage::Transform translate{1, 0, 0, 1, 10, 0};
    const SVGPage::Transform scale{2, 0, 0, 2, 0, 0};
    EXPECT_EQ(translate.concatenating(scale).apply(1, 0), std::make_pair(22.0, 0.0));
    EXPECT_EQ(scale.concatenating(translate).apply(1, 0), std::make_pair(12.0, 0.0));
}

TEST(SVGPageReader, ReadsAnEngravedPage) {
    const std::string bytes = svgFixture("engraved_page.svg");
    const SVGPage page(bytes);
    EXPECT_EQ(page.viewBox, (SVGPage::ViewBox{0, 0, 119.5016, 169.0094}));
    ASSERT_TRUE(page.sheetWidth);
    EXPECT_NEAR(*page.sheetWidth, 595.2756, 5e-5);
    EXPECT_EQ(page.skipped, (std::map<std::string, std::int64_t, std::less<>>{{"metadata", 1}}));
    ASSERT_EQ(page.commands.size(), 5U);

    const SVGPage::Shape& paper = shapeAt(page, 0);
    EXPECT_EQ(paper.fill, Paint::rgb(255, 255, 255));
    EXPECT_EQ(paper.stroke, Paint::none());
    EXPECT_EQ(paper.segments.size(), 5U);

    const SVGPage::Shape& staffLine = shapeAt(page, 1);
    EXPECT_EQ(staffLine.segments, (std::vector{PathSegment::move(0, 0), PathSegment::line(100, 0)}));
    EXPECT_EQ(staffLine.fill, Paint::none());
    EXPECT_EQ(staffLine.stroke, Paint::rgb(0, 0, 0));
    EXPECT_EQ(staffLine.strokeWidth, 0.1);
    EXPECT_EQ(staffLine.cap, SVGPage::LineCap::round);
    EXPECT_EQ(staffLine.transform, (SVGPage::Transform{1, 0, 0, 1, 10, 20}));

    const SVGPage::Shape& noteHead = shapeAt(page, 2);
    EXPECT_EQ(noteHead.fill, Paint::currentColor());
    EXPECT_EQ(noteHead.transform, (SVGPage::Transform{1, 0, 0, 1, 30, 22}));
    EXPECT_EQ(noteHead.segments.size(), 6U);

    for (std::size_t n : {3U, 4U}) {
        const SVGPage::Text& run = textAt(page, n);
        EXPECT_EQ(run.transform, (SVGPage::Transform{1, 0, 0, 1, 59.75, 10}));
        EXPECT_EQ(run.size, 4.2);
        EXPECT_TRUE(run.bold);
        EXPECT_FALSE(run.italic);
        EXPECT_EQ(run.anchor, SVGPage::Anchor::middle);
        EXPECT_EQ(run.fill, Paint::rgb(0x33, 0x33, 0x33));
    }
    EXPECT_EQ(textAt(page, 3).string, "Little");
    EXPECT_EQ(textAt(page, 4).string, "Song");

    ASSERT_EQ(page.links.size(), 1U);
    const SVGPage::Link& link = page.links[0];
    EXPECT_EQ(link.href, "textedit:///work/song.vd:12:4:5");
    EXPECT_NEAR(link.x0, 29.65, 1e-9);
    EXPECT_NEAR(link.y0, 21.63, 1e-9);
    EXPECT_NEAR(link.x1, 31.02, 1e-9);
    EXPECT_NEAR(link.y1, 22.73, 1e-9);
    EXPECT_EQ(page.link(30, 22)->href, link.href);

    EXPECT_EQ(SVGPage(bytes), page);
}

TEST(SVGPageReader, RefusesWhatItCannotRead) {
    const std::string doctype = R"(<!DOCTYPE svg PUBLIC "-//W3C//DTD SVG 1.1//EN" "svg11.dtd">)";
    using namespace std::string_literals;
    const std::string zero = "<svg viewBox=\"0 0 1 1\">\0</svg>"s;
    const struct {
        std::string data;
        std::optional<Kind> failure;
    } cases[] = {
        {doctype + svgPage(""), Kind::documentTypeDeclaration},
        {"<!-- " + doctype + " -->" + svgPage(""), std::nullopt},
        {svgPage("<text><![CDATA[" + doctype + "]]></text>"), std::nullopt},
        {svgPage("<!-- unterminated"), Kind::malformed},
        {zero, Kind::notUTF8},
        {svgPage("<text>\xC3\x28</text>"), Kind::notUTF8},
        {"", Kind::malformed},
        {"just text", Kind::malformed},
        {svgPage("<g>"), Kind::malformed},
        {svgPage("<text>&undefined;</text>"), Kind::malformed},
        {R"(<g viewBox="0 0 10 10"/>)", Kind::noViewBox},
        {R"(<svg viewBox="0 0 10"/>)", Kind::noViewBox},
        {R"(<svg viewBox="0 0 0 10"/>)", Kind::noViewBox},
        {R"(<svg viewBox="nan 0 10 10"/>)", Kind::noViewBox},
        {R"(<svg viewBox="0 0 inf 10"/>)", Kind::noViewBox},
        {R"(<svg/>)", Kind::noViewBox},
        {R"(<svg viewBox="0,0,10,10"/>)", std::nullopt},
        {R"(<svg viewBox="0 0 10 word 10"/>)", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(failureOf(c.data), c.failure) << c.data;
}

TEST(SVGPageReader, SheetWidthsInPoints) {
    EXPECT_EQ(SVGPage(R"(<svg width="800" viewBox="0 0 1 1"/>)").sheetWidth, 600);
    EXPECT_EQ(SVGPage(R"(<svg width="8.5in" viewBox="0 0 1 1"/>)").sheetWidth, 612);
    EXPECT_FALSE(SVGPage(R"(<svg viewBox="0 0 1 1"/>)").sheetWidth);
    EXPECT_FALSE(SVGPage(R"(<svg width="wide" viewBox="0 0 1 1"/>)").sheetWidth);
}

std::string nestedGroups(int depth, const std::string& inner) {
    std::string content;
    for (int n = 0; n < depth; ++n) content += "<g>";
    content += inner;
    for (int n = 0; n < depth; ++n) content += "</g>";
    return svgPage(content);
}

TEST(SVGPageReader, NestingIsBounded) {
    const SVGPage deep(nestedGroups(255, ""));
    EXPECT_TRUE(deep.commands.empty());
    EXPECT_EQ(failureOf(nestedGroups(256, "")), Kind::tooLarge);
    // A skipped subtree is not drawn, so it may nest deeper without harm.
    EXPECT_EQ(failureOf(svgPage("<metadata>" + nestedGroups(1000, "") + "</metadata>")), std::nullopt);
}

TEST(SVGPageReader, ElementCountIsBounded) {
    std::string many;
    many.reserve(13'000'000);
    many += R"(<svg viewBox="0 0 1 1"><metadata>)";
    for (int n = 1; n < 3'000'000 - 1; ++n) many += "<x/>";
    const std::string end = "</metadata></svg>";
    EXPECT_EQ(failureOf(many + end), std::nullopt);
    EXPECT_EQ(failureOf(many + "<x/>" + end), Kind::tooLarge);
}

TEST(SVGPageReader, SkipsWhatItDoesNotDraw) {
    std::string tenChildren;
    for (int n = 0; n < 10; ++n) tenChildren += "<path d=\"M0 0 L1 1\"/>";
    const SVGPage page(svgPage("<svg viewBox=\"0 0 1 1\"><path d=\"M0 0 L1 1\"/></svg>"
                               "<defs>" + tenChildren + "</defs>"
                               "<style><b/>tspan { white-space: pre; }<i/></style>"
                               "<svg:path d=\"M0 0 L1 1\"/>"));
    EXPECT_EQ(page.skipped, (std::map<std::string, std::int64_t, std::less<>>{
                                {"b", 1}, {"defs", 1}, {"i", 1}, {"svg", 1}, {"svg:path", 1}}));
    EXPECT_TRUE(page.commands.empty());
}

TEST(SVGPageReader, PaintingIsReadFromEachElementAlone) {
    const SVGPage page(svgPage(
        R"(<g fill="#ff0000"><path d="M0 0 L1 1"/></g>)"
        R"(<path d="M0 0 L1 1" stroke="#000"/>)"
        R"(<path d="M0 0 L1 1" stroke="#000" fill="none"/>)"
        R"(<line x2="5"/>)"
        R"(<line x1="1" y1="2" x2="5" y2="6" stroke="#000" stroke-width="0.1" stroke-linejoin="bevel"/>)"
        R"(<polyline points="1 2 3" fill="#00f"/>)"
        R"(<polygon points="0 0 4 0 4 3" stroke="#000" stroke-width="0.5" fill="none"/>)"
        R"(<polygon points="7"/>)"));
    ASSERT_EQ(page.commands.size(), 5U);
    EXPECT_EQ(shapeAt(page, 0).fill, Paint::currentColor());
    EXPECT_EQ(shapeAt(page, 1).fill, Paint::currentColor());
    EXPECT_EQ(shapeAt(page, 1).stroke, Paint::none());
    EXPECT_EQ(shapeAt(page, 2).segments, (std::vector{PathSegment::move(1, 2), PathSegment::line(5, 6)}));
    EXPECT_EQ(shapeAt(page, 2).fill, Paint::none());
    EXPECT_EQ(shapeAt(page, 2).join, SVGPage::LineJoin::bevel);
    EXPECT_EQ(shapeAt(page, 3).segments, (std::vector{PathSegment::move(1, 2)}));
    EXPECT_EQ(shapeAt(page, 4).segments,
              (std::vector{PathSegment::move(0, 0), PathSegment::line(4, 0), PathSegment::line(4, 3), PathSegment::close()}));
    EXPECT_EQ(shapeAt(page, 4).stroke, Paint::rgb(0, 0, 0));
}

TEST(SVGPageReader, TextRuns) {
    const SVGPage runs(svgPage(R"~(<text transform="translate(5 7)"><tspan>A</tspan>  B  </text>)~"
                               "<text>x\ny</text><text>a   b</text><text> \n </text>"
                               R"(<tspan>outside</tspan><text font-style="italic" font-weight="700">i</text>)"));
    ASSERT_EQ(runs.commands.size(), 5U);
    EXPECT_EQ(textAt(runs, 0).string, "A");
    EXPECT_EQ(textAt(runs, 1).string, "B");
    EXPECT_EQ(textAt(runs, 0).transform, (SVGPage::Transform{1, 0, 0, 1, 5, 7}));
    EXPECT_EQ(textAt(runs, 1).transform, (SVGPage::Transform{1, 0, 0, 1, 5, 7}));
    EXPECT_EQ(textAt(runs, 2).string, "xy");
    EXPECT_EQ(textAt(runs, 3).string, "a b");
    EXPECT_EQ(textAt(runs, 4).size, 0);
    EXPECT_TRUE(textAt(runs, 4).italic);
    EXPECT_TRUE(textAt(runs, 4).bold);

    const SVGPage kept(svgPage("<text>a   b</text><style>tspan {\n white-space: pre;\n}</style>"
                               "<text><tspan>a   b</tspan></text>"));
    ASSERT_EQ(kept.commands.size(), 2U);
    EXPECT_EQ(textAt(kept, 0).string, "a b");
    EXPECT_EQ(textAt(kept, 1).string, "a   b");
}

TEST(SVGPageReader, LinksCoverWhatTheyDraw) {
    const SVGPage page(svgPage(
        R"(<a xlink:href="textedit:one"><path d="M10 10 L20 30"/></a>)"
        R"(<a xlink:href="http://elsewhere" href="textedit:two"><path d="M0 0 L1 1"/></a>)"
        R"(<a href="textedit:three"><g/></a>)"
        R"~(<a href="textedit:four"><a href="textedit:five"/><text transform="translate(3 4)">t</text></a>)~"));
    ASSERT_EQ(page.links.size(), 2U);
    EXPECT_EQ(page.links[0], (SVGPage::Link{"textedit:one", 10, 10, 20, 30}));
    EXPECT_EQ(page.links[1], (SVGPage::Link{"textedit:four", 3, 4, 3, 4}));
    EXPECT_EQ(page.skipped.at("a"), 2);
    EXPECT_EQ(page.commands.size(), 2U);
}

TEST(SVGPageReader, EntitiesAreNeverResolved) {
    const std::string bytes = svgFixture("external_entity.svg");
    EXPECT_EQ(failureOf(bytes), Kind::documentTypeDeclaration);

    // Past the byte check, the parser itself stops at the first declaration.
    PageReader reader;
    EXPECT_FALSE(reader.parse(bytes));
    EXPECT_EQ(reader.failure, Kind::documentTypeDeclaration);
    EXPECT_TRUE(reader.commands.empty());

    PageReader internal;
    EXPECT_FALSE(internal.parse(R"(<!DOCTYPE svg [<!ENTITY word "expanded">]><svg viewBox="0 0 1 1"><text>&word;</text></svg>)"));
    EXPECT_EQ(internal.failure, Kind::documentTypeDeclaration);
    EXPECT_TRUE(internal.commands.empty());

    PageReader notation;
    EXPECT_FALSE(notation.parse(R"(<!DOCTYPE svg [<!NOTATION n SYSTEM "n">]><svg viewBox="0 0 1 1"/>)"));
    EXPECT_EQ(notation.failure, Kind::documentTypeDeclaration);
}

TEST(SVGPageReader, AnotherDocumentElementIsSkippedWhole) {
    PageReader reader;
    EXPECT_TRUE(reader.parse(R"(<g><svg viewBox="0 0 1 1"><path d="M0 0 L1 1"/></svg></g>)"));
    EXPECT_EQ(reader.skipped, (std::map<std::string, std::int64_t, std::less<>>{{"g", 1}}));
    EXPECT_FALSE(reader.viewBox);
    EXPECT_EQ(failureOf(R"(<g><svg viewBox="0 0 1 1"/></g>)"), Kind::noViewBox);
}

} // namespace
} // namespace ondrel::output
