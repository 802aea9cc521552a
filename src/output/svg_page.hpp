#pragma once

// One engraved page held as a small drawing model: the page's coordinate system, the
// physical width of the sheet, the outlines and text runs to draw (each with its full
// transform into page coordinates), the point-and-click links with the rectangles they
// cover, and a tally of the elements that were left out.

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace ondrel::output {

// The value types of a page (SVGPage::Transform and so on name them).
struct SVGViewBox {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    bool operator==(const SVGViewBox&) const = default;
};

// Maps (x, y) to (a·x + c·y + e, b·x + d·y + f).
struct SVGTransform {
    double a = 1;
    double b = 0;
    double c = 0;
    double d = 1;
    double e = 0;
    double f = 0;

    static SVGTransform identity() { return {}; }
    // This transform first, then `then`.
    SVGTransform concatenating(const SVGTransform& then) const;
    std::pair<double, double> apply(double x, double y) const;

    bool operator==(const SVGTransform&) const = default;
};

// One step of an outline, in absolute coordinates of the shape.
struct SVGSegment {
    struct Move { double x, y; bool operator==(const Move&) const = default; };
    struct Line { double x, y; bool operator==(const Line&) const = default; };
    struct Curve {
        double c1x, c1y, c2x, c2y, x, y;
        bool operator==(const Curve&) const = default;
    };
    struct Quad { double cx, cy, x, y; bool operator==(const Quad&) const = default; };
    struct Close { bool operator==(const Close&) const = default; };

    std::variant<Move, Line, Curve, Quad, Close> value;

    static SVGSegment move(double x, double y) { return {Move{x, y}}; }
    static SVGSegment line(double x, double y) { return {Line{x, y}}; }
    static SVGSegment curve(double c1x, double c1y, double c2x, double c2y, double x, double y) {
        return {Curve{c1x, c1y, c2x, c2y, x, y}};
    }
    static SVGSegment quad(double cx, double cy, double x, double y) { return {Quad{cx, cy, x, y}}; }
    static SVGSegment close() { return {Close{}}; }

    bool operator==(const SVGSegment&) const = default;
};

struct SVGPaint {
    struct Rgb {
        std::uint8_t red, green, blue;
        bool operator==(const Rgb&) const = default;
    };
    struct None { bool operator==(const None&) const = default; };
    // No colour of its own: the drawing's current foreground colour.
    struct CurrentColor { bool operator==(const CurrentColor&) const = default; };

    std::variant<Rgb, None, CurrentColor> value;

    static SVGPaint rgb(std::uint8_t red, std::uint8_t green, std::uint8_t blue) { return {Rgb{red, green, blue}}; }
    static SVGPaint none() { return {None{}}; }
    static SVGPaint currentColor() { return {CurrentColor{}}; }
    bool isNone() const { return std::holds_alternative<None>(value); }

    bool operator==(const SVGPaint&) const = default;
};

enum class SVGLineCap { butt, round, square };
enum class SVGLineJoin { miter, round, bevel };
// Where a text run stands relative to its origin.
enum class SVGAnchor { start, middle, end };

struct SVGShape {
    std::vector<SVGSegment> segments;
    SVGTransform transform;
    SVGPaint fill = SVGPaint::currentColor();
    SVGPaint stroke = SVGPaint::none();
    // In the shape's coordinates, before the transform.
    double strokeWidth = 0;
    SVGLineCap cap = SVGLineCap::butt;
    SVGLineJoin join = SVGLineJoin::miter;

    bool operator==(const SVGShape&) const = default;
};

// A run of text whose origin is (0, 0) in its own coordinates.
struct SVGText {
    std::string string;
    SVGTransform transform;
    double size = 0;
    bool italic = false;
    bool bold = false;
    SVGAnchor anchor = SVGAnchor::start;
    SVGPaint fill = SVGPaint::currentColor();

    bool operator==(const SVGText&) const = default;
};

struct SVGCommand {
    std::variant<SVGShape, SVGText> value;

    static SVGCommand shape(SVGShape shape) { return {std::move(shape)}; }
    static SVGCommand text(SVGText text) { return {std::move(text)}; }

    bool operator==(const SVGCommand&) const = default;
};

// A "textedit:" link and the rectangle it covers, in page coordinates.
struct SVGLink {
    std::string href;
    double x0 = 0;
    double y0 = 0;
    double x1 = 0;
    double y1 = 0;

    // Both borders included; nothing contains a NaN point.
    bool contains(double x, double y) const;

    bool operator==(const SVGLink&) const = default;
};

struct SVGPage {
    using ViewBox = SVGViewBox;
    using Transform = SVGTransform;
    using Segment = SVGSegment;
    using Paint = SVGPaint;
    using LineCap = SVGLineCap;
    using LineJoin = SVGLineJoin;
    using Anchor = SVGAnchor;
    using Shape = SVGShape;
    using Text = SVGText;
    using Command = SVGCommand;
    using Link = SVGLink;

    // Why a page could not be read. It carries no sentence: callers say it in their words.
    class Failure : public std::exception {
    public:
        enum class Kind { notUTF8, documentTypeDeclaration, malformed, noViewBox, tooLarge };

        explicit Failure(Kind kind) : kind(kind) {}
        const char* what() const noexcept override;

        Kind kind;
    };

    static constexpr std::int64_t maxElements() { return 3'000'000; }
    static constexpr std::size_t maxTransformDepth() { return 256; }

    ViewBox viewBox;
    // The sheet's width in points (1/72 inch); none when the page does not say.
    std::optional<double> sheetWidth;
    std::vector<Link> links;
    std::vector<Command> commands;
    // Element name as written → how many elements of that name were left out with their content.
    std::map<std::string, std::int64_t, std::less<>> skipped;

    SVGPage() = default;
    SVGPage(ViewBox viewBox, std::optional<double> sheetWidth, std::vector<Link> links, std::vector<Command> commands,
            std::map<std::string, std::int64_t, std::less<>> skipped)
        : viewBox(viewBox), sheetWidth(sheetWidth), links(std::move(links)), commands(std::move(commands)),
          skipped(std::move(skipped)) {}
    // Reads the bytes of one page; throws Failure.
    explicit SVGPage(std::string_view data);

    // Refuses data that holds a zero byte, is not UTF-8, or holds a markup declaration
    // outside comments and CDATA sections; throws Failure.
    static void precheck(std::string_view data);

    // The smallest link under a point in page coordinates (the earliest of equal areas).
    std::optional<Link> link(double x, double y) const;

    bool operator==(const SVGPage&) const = default;
};

} // namespace ondrel::output
