#include "output/svg_page_reader.hpp"

#include "sketch/text/unicode_text.hpp"

#include <expat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace ondrel::output {

namespace {

namespace text = sketch::text;

void XMLCALL pageElementStarted(void* user, const XML_Char* name, const XML_Char** attributes) {
    auto* reader = static_cast<PageReader*>(user);
    if (reader->failure || !reader->countElement()) return;
    SVGAttributes map;
    for (std::size_t n = 0; attributes[n] != nullptr; n += 2) map.emplace(attributes[n], attributes[n + 1]);
    reader->acceptElement(name, map);
}

void XMLCALL pageElementEnded(void* user, const XML_Char* name) {
    auto* reader = static_cast<PageReader*>(user);
    if (!reader->failure) reader->endElement(name);
}

void XMLCALL pageCharactersFound(void* user, const XML_Char* characters, int length) {
    auto* reader = static_cast<PageReader*>(user);
    if (!reader->failure) reader->appendCharacters(std::string_view(characters, static_cast<std::size_t>(length)));
}

void XMLCALL pageEntityDeclared(void* user, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                                const XML_Char*, const XML_Char*, const XML_Char*) {
    static_cast<PageReader*>(user)->refuseDeclaration();
}

void XMLCALL pageNotationDeclared(void* user, const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*) {
    static_cast<PageReader*>(user)->refuseDeclaration();
}

// The rest of the data from `from` holds `needle`; the position or npos.
std::size_t svgFind(std::string_view data, std::string_view needle, std::size_t from) {
    return from > data.size() ? std::string_view::npos : data.find(needle, from);
}

} // namespace

std::optional<std::string> textEditTarget(const SVGAttributes& attributes) {
    std::optional<std::string_view> target = attributeValue(attributes, "xlink:href");
    if (!target) target = attributeValue(attributes, "href");
    if (!target || !target->starts_with("textedit:")) return std::nullopt;
    return std::string(*target);
}

const std::set<std::string, std::less<>>& PageReader::knownElements() {
    static const std::set<std::string, std::less<>> names{"svg",     "g",        "path", "rect", "line",
                                                          "polygon", "polyline", "text", "tspan"};
    return names;
}

bool PageReader::parse(std::string_view data) {
    XML_Parser parser = XML_ParserCreate("UTF-8");
    if (parser == nullptr) throw std::bad_alloc();
    parser_ = parser;
    XML_SetUserData(parser, this);
    XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
    XML_SetElementHandler(parser, pageElementStarted, pageElementEnded);
    XML_SetCharacterDataHandler(parser, pageCharactersFound);
    XML_SetEntityDeclHandler(parser, pageEntityDeclared);
    XML_SetNotationDeclHandler(parser, pageNotationDeclared);

    // The parser takes its input in pieces whose length fits an int.
    constexpr std::size_t piece = std::size_t{1} << 24;
    bool parsed = true;
    std::size_t offset = 0;
    do {
        const std::size_t length = std::min(piece, data.size() - offset);
        const bool last = offset + length == data.size();
        if (XML_Parse(parser, data.data() + offset, static_cast<int>(length), last ? XML_TRUE : XML_FALSE) !=
            XML_STATUS_OK) {
            parsed = false;
            break;
        }
        offset += length;
    } while (offset < data.size());

    parser_ = nullptr;
    XML_ParserFree(parser);
    return parsed;
}

void PageReader::fail(SVGPage::Failure::Kind kind) {
    if (!failure) failure = kind;
    if (parser_ != nullptr) XML_StopParser(parser_, XML_FALSE);
}

void PageReader::refuseDeclaration() { fail(SVGPage::Failure::Kind::documentTypeDeclaration); }

void PageReader::startElement(std::string_view name, const SVGAttributes& attributes) {
    if (countElement()) acceptElement(name, attributes);
}

bool PageReader::countElement() {
    sawNothing = false;
    elements += 1;
    if (elements > SVGPage::maxElements()) {
        fail(SVGPage::Failure::Kind::tooLarge);
        return false;
    }
    if (skipDepth > 0) {
        skipDepth += 1;
        return false;
    }
    return true;
}

void PageReader::acceptElement(std::string_view name, const SVGAttributes& attributes) {
    using Paint = SVGPage::Paint;
    using Segment = SVGPage::Segment;
    if (styleBuffer) {
        skipElement(name);
        return;
    }
    if (name == "style") {
        if (sawRoot) {
            styleBuffer = std::string();
            pushTopTransform();
        } else {
            skipElement(name);
        }
        return;
    }

    std::optional<std::string> linkTarget;
    if (name == "a" && sawRoot && !openLink) linkTarget = textEditTarget(attributes);
    const bool known = linkTarget.has_value() || knownElements().contains(name);
    if (!known || !(sawRoot || name == "svg")) {
        skipElement(name);
        return;
    }
    if (name == "svg") {
        if (sawRoot) {
            skipElement(name);
            return;
        }
        sawRoot = true;
    }

    if (transforms.size() > SVGPage::maxTransformDepth()) {
        fail(SVGPage::Failure::Kind::tooLarge);
        return;
    }
    const std::optional<std::string_view> written = attributeValue(attributes, "transform");
    const SVGPage::Transform local = written ? parseTransformList(*written) : SVGPage::Transform::identity();
    const SVGPage::Transform parent = transforms.empty() ? SVGPage::Transform::identity() : transforms.back();
    const SVGPage::Transform full = local.concatenating(parent);
    transforms.push_back(full);

    // Painting is read from this element alone: nothing is inherited, and neither the
    // style attribute nor classes are looked at.
    const double strokeWidth = parseNumber(attributeValue(attributes, "stroke-width"));
    const Paint stroke = parsePaint(attributeValue(attributes, "stroke"), Paint::none());
    const Paint fill = parsePaint(attributeValue(attributes, "fill"), name == "line" ? Paint::none() : Paint::currentColor());
    const std::optional<std::string_view> capText = attributeValue(attributes, "stroke-linecap");
    const std::optional<std::string_view> joinText = attributeValue(attributes, "stroke-linejoin");
    const SVGPage::LineCap cap = capText == "round"    ? SVGPage::LineCap::round
                                 : capText == "square" ? SVGPage::LineCap::square
                                                       : SVGPage::LineCap::butt;
    const SVGPage::LineJoin join = joinText == "round"   ? SVGPage::LineJoin::round
                                   : joinText == "bevel" ? SVGPage::LineJoin::bevel
                                                         : SVGPage::LineJoin::miter;
    const bool stroked = !stroke.isNone() && strokeWidth > 0;

    const auto addShape = [&](std::vector<Segment> segments) {
        if (segments.empty()) return;
        if (stroked) {
            commands.push_back(SVGPage::Command::shape({std::move(segments), full, fill, stroke, strokeWidth, cap, join}));
        } else if (!fill.isNone()) {
            commands.push_back(
                SVGPage::Command::shape({std::move(segments), full, fill, Paint::none(), strokeWidth, cap, join}));
        }
    };

    if (linkTarget) {
        openLink = OpenLink{std::move(*linkTarget), commands.size()};
    } else if (name == "svg") {
        const std::vector<double> box = parseNumberList(attributeValue(attributes, "viewBox").value_or(""));
        if (box.size() == 4 && box[2] > 0 && box[3] > 0 && std::isfinite(box[0]) && std::isfinite(box[1]) &&
            !std::isinf(box[2]) && !std::isinf(box[3])) {
            viewBox = SVGPage::ViewBox{box[0], box[1], box[2], box[3]};
        }
        sheetWidth = parseLength(attributeValue(attributes, "width"));
    } else if (name == "path") {
        addShape(parsePathData(attributeValue(attributes, "d").value_or("")));
    } else if (name == "rect") {
        addShape(rectOutline(attributes));
    } else if (name == "line") {
        if (stroked) {
            commands.push_back(SVGPage::Command::shape(
                {{Segment::move(parseNumber(attributeValue(attributes, "x1")), parseNumber(attributeValue(attributes, "y1"))),
                  Segment::line(parseNumber(attributeValue(attributes, "x2")), parseNumber(attributeValue(attributes, "y2")))},
                 full, fill, stroke, strokeWidth, cap, join}));
        }
    } else if (name == "polygon" || name == "polyline") {
        const std::vector<double> points = parseNumberList(attributeValue(attributes, "points").value_or(""));
        std::vector<Segment> segments;
        for (std::size_t n = 0; n + 1 < points.size(); n += 2) {
            segments.push_back(n == 0 ? Segment::move(points[n], points[n + 1]) : Segment::line(points[n], points[n + 1]));
        }
        if (name == "polygon" && !segments.empty()) segments.push_back(Segment::close());
        addShape(std::move(segments));
    } else if (name == "text") {
        text = OpenText{attributes, full};
        directBuffer.clear();
        tspanBuffer.reset();
    } else if (name == "tspan") {
        if (text) tspanBuffer = std::string();
    }
}

void PageReader::skipElement(std::string_view name) {
    skipDepth = 1;
    auto found = skipped.find(name);
    if (found == skipped.end()) found = skipped.emplace(std::string(name), 0).first;
    found->second += 1;
}

void PageReader::pushTopTransform() {
    transforms.push_back(transforms.empty() ? SVGPage::Transform::identity() : transforms.back());
}

void PageReader::appendCharacters(std::string_view characters) {
    if (skipDepth > 0) return;
    if (styleBuffer) {
        styleBuffer->append(characters);
    } else if (tspanBuffer) {
        tspanBuffer->append(characters);
    } else if (text) {
        directBuffer.append(characters);
    }
}

void PageReader::endElement(std::string_view name) {
    if (skipDepth > 0) {
        skipDepth -= 1;
        return;
    }
    if (name == "style" && styleBuffer) {
        std::string rule;
        for (char32_t scalar : text::scalars(*styleBuffer)) {
            if (!text::isWhiteSpace(scalar)) text::appendScalar(rule, scalar);
        }
        styleBuffer.reset();
        if (rule == "tspan{white-space:pre;}" || rule == "tspan{white-space:pre}") keepsSpaces = true;
        if (transforms.size() >= 2) transforms.pop_back();
        return;
    }
    if (name == "a" && openLink) {
        OpenLink link = std::move(*openLink);
        openLink.reset();
        if (std::optional<SVGPage::Link> box = commandBounds(link.start)) {
            box->href = std::move(link.href);
            links.push_back(std::move(*box));
        }
    }
    if (name == "tspan" && text && tspanBuffer) {
        emitTextRun(std::move(*tspanBuffer), text->attributes, text->transform);
        tspanBuffer.reset();
    }
    if (name == "text" && text) {
        emitTextRun(std::move(directBuffer), text->attributes, text->transform);
        text.reset();
        directBuffer.clear();
        tspanBuffer.reset();
    }
    if (transforms.size() >= 2) transforms.pop_back();
}

void PageReader::emitTextRun(std::string collected, const SVGAttributes& attributes,
                             const SVGPage::Transform& transform) {
    std::erase_if(collected, [](char c) { return c == '\n' || c == '\r'; });
    std::string run;
    if (keepsSpaces) {
        run = std::move(collected);
    } else {
        bool pendingSpace = false;
        for (char32_t scalar : text::scalars(collected)) {
            if (text::isWhiteSpace(scalar)) {
                pendingSpace = !run.empty();
                continue;
            }
            if (pendingSpace) run += ' ';
            pendingSpace = false;
            text::appendScalar(run, scalar);
        }
    }
    if (text::trimmedWhiteSpace(run).empty()) return;

    const std::optional<std::string_view> anchorText = attributeValue(attributes, "text-anchor");
    const std::optional<std::string_view> weight = attributeValue(attributes, "font-weight");
    SVGPage::Text run_;
    run_.string = std::move(run);
    run_.transform = transform;
    run_.size = parseNumber(attributeValue(attributes, "font-size"));
    run_.italic = attributeValue(attributes, "font-style") == "italic";
    run_.bold = weight == "bold" || weight == "700";
    run_.anchor = anchorText == "middle" ? SVGPage::Anchor::middle
                  : anchorText == "end"  ? SVGPage::Anchor::end
                                         : SVGPage::Anchor::start;
    run_.fill = parsePaint(attributeValue(attributes, "fill"), SVGPage::Paint::currentColor());
    commands.push_back(SVGPage::Command::text(std::move(run_)));
}

std::optional<SVGPage::Link> PageReader::commandBounds(std::size_t start) const {
    double minX = std::numeric_limits<double>::infinity();
    double minY = minX;
    double maxX = -minX;
    double maxY = -minX;
    bool any = false;
    const auto add = [&](std::pair<double, double> point) {
        if (!std::isfinite(point.first) || !std::isfinite(point.second)) return;
        any = true;
        minX = std::min(minX, point.first);
        minY = std::min(minY, point.second);
        maxX = std::max(maxX, point.first);
        maxY = std::max(maxY, point.second);
    };
    for (std::size_t n = start; n < commands.size(); ++n) {
        if (const auto* shape = std::get_if<SVGPage::Shape>(&commands[n].value)) {
            const SVGPage::Transform& t = shape->transform;
            for (const SVGPage::Segment& segment : shape->segments) {
                std::visit(
                    [&](const auto& step) {
                        using Step = std::decay_t<decltype(step)>;
                        if constexpr (std::is_same_v<Step, SVGPage::Segment::Move> ||
                                      std::is_same_v<Step, SVGPage::Segment::Line>) {
                            add(t.apply(step.x, step.y));
                        } else if constexpr (std::is_same_v<Step, SVGPage::Segment::Curve>) {
                            add(t.apply(step.c1x, step.c1y));
                            add(t.apply(step.c2x, step.c2y));
                            add(t.apply(step.x, step.y));
                        } else if constexpr (std::is_same_v<Step, SVGPage::Segment::Quad>) {
                            add(t.apply(step.cx, step.cy));
                            add(t.apply(step.x, step.y));
                        }
                    },
                    segment.value);
            }
        } else if (const auto* run = std::get_if<SVGPage::Text>(&commands[n].value)) {
            add({run->transform.e, run->transform.f});
        }
    }
    if (!any) return std::nullopt;
    return SVGPage::Link{"", minX, minY, maxX, maxY};
}

void SVGPage::precheck(std::string_view data) {
    if (data.find('\0') != std::string_view::npos || !text::isValidUtf8(data)) throw Failure(Failure::Kind::notUTF8);
    if (data.size() < 2) return;
    // Once a terminator is missing from some point on, it is missing from every later
    // point too: remembering that keeps the scan linear on data full of open comments.
    bool commentsEnd = true;
    bool sectionsEnd = true;
    std::size_t i = 0;
    while (i + 2 <= data.size()) {
        if (data[i] != '<' || data[i + 1] != '!') {
            ++i;
            continue;
        }
        const std::string_view rest = data.substr(i);
        if (rest.starts_with("<!--")) {
            const std::size_t end = commentsEnd ? svgFind(data, "-->", i + 4) : std::string_view::npos;
            commentsEnd = end != std::string_view::npos;
            i = commentsEnd ? end + 3 : i + 1;
        } else if (rest.starts_with("<![CDATA[")) {
            const std::size_t end = sectionsEnd ? svgFind(data, "]]>", i + 9) : std::string_view::npos;
            sectionsEnd = end != std::string_view::npos;
            i = sectionsEnd ? end + 3 : i + 1;
        } else {
            throw Failure(Failure::Kind::documentTypeDeclaration);
        }
    }
}

SVGPage::SVGPage(std::string_view data) {
    precheck(data);
    PageReader reader;
    const bool parsed = reader.parse(data);
    if (reader.failure) throw Failure(*reader.failure);
    if (!parsed || reader.sawNothing) throw Failure(Failure::Kind::malformed);
    if (!reader.viewBox) throw Failure(Failure::Kind::noViewBox);
    viewBox = *reader.viewBox;
    sheetWidth = reader.sheetWidth;
    links = std::move(reader.links);
    commands = std::move(reader.commands);
    skipped = std::move(reader.skipped);
}

} // namespace ondrel::output
