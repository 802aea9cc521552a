#pragma once

// Reads one engraved page with an event-driven XML parser. It understands the subset of
// SVG the engraver writes and leaves everything else out, counting what it left out; it
// never resolves entities and stops at fixed limits of size and nesting.

#include "output/svg_page.hpp"
#include "output/svg_values.hpp"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

struct XML_ParserStruct;

namespace ondrel::output {

// The "textedit:" target of an element: its xlink:href, else its href, when that begins
// with the prefix. A present xlink:href without the prefix makes the element no link.
std::optional<std::string> textEditTarget(const SVGAttributes& attributes);

class PageReader {
public:
    struct OpenLink {
        std::string href;
        std::size_t start = 0;
    };
    struct OpenText {
        SVGAttributes attributes;
        SVGPage::Transform transform;
    };

    std::optional<SVGPage::ViewBox> viewBox;
    std::vector<SVGPage::Command> commands;
    std::vector<SVGPage::Link> links;
    std::optional<double> sheetWidth;
    std::map<std::string, std::int64_t, std::less<>> skipped;
    std::optional<SVGPage::Failure::Kind> failure;
    bool sawNothing = true;
    std::int64_t elements = 0;
    std::vector<SVGPage::Transform> transforms{SVGPage::Transform::identity()};
    std::int64_t skipDepth = 0;
    std::optional<OpenLink> openLink;
    bool sawRoot = false;
    std::optional<OpenText> text;
    std::optional<std::string> tspanBuffer;
    std::string directBuffer;
    std::optional<std::string> styleBuffer;
    bool keepsSpaces = false;

    static const std::set<std::string, std::less<>>& knownElements();

    // Runs the XML parser over the data with this reader receiving its events (external
    // entities off, names as written). False when the data is not well-formed or the
    // reader stopped the parse.
    bool parse(std::string_view data);

    void startElement(std::string_view name, const SVGAttributes& attributes);
    void endElement(std::string_view name);
    void appendCharacters(std::string_view characters);
    // A markup declaration reached the parser: refuse the page.
    void refuseDeclaration();

    void skipElement(std::string_view name);
    void pushTopTransform();
    void emitTextRun(std::string collected, const SVGAttributes& attributes, const SVGPage::Transform& transform);
    // The box around the drawable points of the commands from `start` on, or none.
    std::optional<SVGPage::Link> commandBounds(std::size_t start) const;

    // The first two steps of an element start: counting it, and passing over it inside a
    // skipped element. True when the element still needs its attributes looked at.
    bool countElement();
    // The rest of an element start, for an element that countElement() let through.
    void acceptElement(std::string_view name, const SVGAttributes& attributes);

private:
    void fail(SVGPage::Failure::Kind kind);

    XML_ParserStruct* parser_ = nullptr;
};

} // namespace ondrel::output
