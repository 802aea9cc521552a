#include "output/svg_page_scan.hpp"

#include "output/path_walk.hpp"
#include "output/svg_values.hpp"
#include "sketch/sourcemap/text_edit_link.hpp"
#include "sketch/text/unicode_text.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <set>
#include <string>

namespace ondrel::output {

namespace {

using Lines = std::vector<std::string_view>;

// The page split at every line feed, empty lines kept, so that every line has its index.
Lines pageScanLines(std::string_view text) {
    Lines lines;
    std::size_t begin = 0;
    while (true) {
        const std::size_t end = text.find('\n', begin);
        if (end == std::string_view::npos) {
            lines.push_back(text.substr(begin));
            return lines;
        }
        lines.push_back(text.substr(begin, end - begin));
        begin = end + 1;
    }
}

bool lineHolds(std::string_view line, std::string_view piece) { return line.find(piece) != std::string_view::npos; }

// The value of attribute `name` on the line: the text after ` name="` up to the next
// double quote. The needle's leading space keeps "d" from matching the end of "id".
std::optional<std::string_view> scanAttributeValue(std::string_view name, std::string_view line) {
    const std::string needle = " " + std::string(name) + "=\"";
    const std::size_t at = line.find(needle);
    if (at == std::string_view::npos) {
        return std::nullopt;
    }
    const std::size_t begin = at + needle.size();
    const std::size_t quote = line.find('"', begin);
    if (quote == std::string_view::npos) {
        return std::nullopt;
    }
    return line.substr(begin, quote - begin);
}

std::optional<double> scanReal(std::optional<std::string_view> text) {
    return text ? svgConvertDouble(*text) : std::nullopt;
}

std::optional<std::int64_t> scanInteger(std::optional<std::string_view> text) {
    return text ? sketch::parseLinkInteger(*text) : std::nullopt;
}

// The pieces between commas, empty pieces dropped, each trimmed of white space.
std::vector<std::string_view> commaPieces(std::string_view text) {
    std::vector<std::string_view> pieces;
    std::size_t begin = 0;
    while (begin <= text.size()) {
        std::size_t end = text.find(',', begin);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        if (end > begin) {
            pieces.push_back(sketch::text::trimmedWhiteSpace(text.substr(begin, end - begin)));
        }
        begin = end + 1;
    }
    return pieces;
}

// The origin of a positioned group: `<g transform="translate(x, y)`.
std::optional<PathPoint> scanTranslation(std::string_view line) {
    if (!lineHolds(line, "<g transform=\"translate(")) {
        return std::nullopt;
    }
    const std::size_t open = line.find('(');
    const std::size_t close = line.find(')', open);
    if (close == std::string_view::npos) {
        return std::nullopt;
    }
    const std::vector<std::string_view> pieces = commaPieces(line.substr(open + 1, close - open - 1));
    if (pieces.size() != 2) {
        return std::nullopt;
    }
    const auto x = svgConvertDouble(pieces[0]);
    const auto y = svgConvertDouble(pieces[1]);
    if (!x || !y) {
        return std::nullopt;
    }
    return PathPoint{*x, *y};
}

// The first positioned group among the (at most three) lines after line i.
std::optional<PathPoint> markPosition(const Lines& lines, std::size_t i) {
    for (std::size_t j = i + 1; j <= i + 3 && j < lines.size(); ++j) {
        if (auto position = scanTranslation(lines[j])) {
            return position;
        }
    }
    return std::nullopt;
}

// A head's scale from its path's `transform="scale(sx, sy)"`; (1, 1) otherwise.
PathPoint headScale(std::string_view line) {
    const auto transform = scanAttributeValue("transform", line);
    if (!transform || !transform->starts_with("scale(")) {
        return {1, 1};
    }
    const std::size_t close = transform->find(')');
    if (close == std::string_view::npos) {
        return {1, 1};
    }
    std::vector<double> factors;
    for (const std::string_view piece : commaPieces(transform->substr(6, close - 6))) {
        if (const auto factor = svgConvertDouble(piece)) {
            factors.push_back(*factor);
        }
    }
    if (factors.size() != 2) {
        return {1, 1};
    }
    return {factors[0], factors[1]};
}

// The note head whose group opens on line i: its link, then its positioned group, then the
// path drawn there, all within seven lines and before the next marked group.
std::optional<SVGPageScan::NoteHead> scanNoteHead(const Lines& lines, std::size_t i) {
    std::optional<sketch::LinkPosition> link;
    std::optional<PathPoint> origin;
    const auto headAt = [&](double x0, double y0, double x1, double y1) {
        return SVGPageScan::NoteHead{link->line, link->column, scanInteger(scanAttributeValue("data-start", lines[i])),
                                     x0, y0, x1, y1};
    };
    const auto defaultHead = [&] { return headAt(origin->x, origin->y, origin->x + 1.3, origin->y); };
    for (std::size_t j = i + 1; j <= i + 7 && j < lines.size(); ++j) {
        const std::string_view line = lines[j];
        if (lineHolds(line, "<g data-")) {
            break;
        }
        if (!link) {
            if (scanTranslation(line)) {
                return std::nullopt;
            }
            if (lineHolds(line, "<a ")) {
                if (const auto href = scanAttributeValue("xlink:href", line)) {
                    link = sketch::TextEditLink::parse(*href);
                }
            }
            continue;
        }
        if (!origin) {
            origin = scanTranslation(line);
            continue;
        }
        if (lineHolds(line, "<path ")) {
            if (const auto d = scanAttributeValue("d", line)) {
                if (const auto bounds = SVGPageScan::pathBounds(*d)) {
                    const PathPoint scale = headScale(line);
                    const double ax = scale.x * bounds->minX;
                    const double bx = scale.x * bounds->maxX;
                    const double ay = scale.y * bounds->minY;
                    const double by = scale.y * bounds->maxY;
                    return headAt(origin->x + std::min(ax, bx), origin->y + std::min(ay, by),
                                  origin->x + std::max(ax, bx), origin->y + std::max(ay, by));
                }
            }
        }
        return defaultHead();
    }
    if (link && origin) {
        return defaultHead();
    }
    return std::nullopt;
}

struct StaffLineCandidate {
    SVGPageScan::HLine line;
    std::string strokeWidth;
};

// A staff-line candidate: a positioned group on line i whose next line draws a solid,
// horizontal line more than 6 units long, from left to right.
std::optional<StaffLineCandidate> staffLineCandidate(const Lines& lines, std::size_t i) {
    const auto origin = scanTranslation(lines[i]);
    if (!origin || i + 1 >= lines.size() || !lineHolds(lines[i + 1], "<line ")) {
        return std::nullopt;
    }
    const std::string_view line = lines[i + 1];
    const auto y1 = scanReal(scanAttributeValue("y1", line));
    const auto y2 = scanReal(scanAttributeValue("y2", line));
    const auto x1 = scanReal(scanAttributeValue("x1", line));
    const auto x2 = scanReal(scanAttributeValue("x2", line));
    if (!y1 || !y2 || !x1 || !x2 || *y1 != *y2 || !(*x2 - *x1 > 6) || lineHolds(line, "stroke-dasharray")) {
        return std::nullopt;
    }
    return StaffLineCandidate{{origin->y + *y1, origin->x + *x1, origin->x + *x2},
                              std::string(scanAttributeValue("stroke-width", line).value_or(""))};
}

struct StaffCluster {
    double first = 0;
    double last = 0;
    std::size_t count = 0;
};

// The distinct heights of the staff lines in runs less than 2.5 apart.
std::vector<StaffCluster> staffClusters(const std::vector<SVGPageScan::HLine>& staffLines) {
    std::set<double> heights;
    for (const auto& line : staffLines) {
        // A height that is not a number has no place in the order.
        if (!std::isnan(line.y)) {
            heights.insert(line.y);
        }
    }
    std::vector<StaffCluster> clusters;
    for (const double y : heights) {
        if (!clusters.empty() && y - clusters.back().last < 2.5) {
            clusters.back().last = y;
            ++clusters.back().count;
        } else {
            clusters.push_back({y, y, 1});
        }
    }
    return clusters;
}

// Five-line clusters begin staves; any other cluster extends the staff above it.
std::vector<SVGPageScan::Staff> mergedStaves(const std::vector<SVGPageScan::HLine>& staffLines) {
    std::vector<SVGPageScan::Staff> staves;
    for (const StaffCluster& cluster : staffClusters(staffLines)) {
        if (cluster.count < 2) {
            continue;
        }
        if (cluster.count == 5 || staves.empty()) {
            staves.push_back({cluster.first, cluster.last});
        } else {
            staves.back().bottom = cluster.last;
        }
    }
    return staves;
}

} // namespace

SVGPageScan::SVGPageScan(std::string_view svg) {
    const Lines lines = pageScanLines(svg);
    std::vector<StaffLineCandidate> candidates;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        if (viewBox.empty() && lineHolds(line, "<svg")) {
            if (const auto box = scanAttributeValue("viewBox", line)) {
                std::size_t begin = 0;
                while (begin <= box->size()) {
                    std::size_t end = box->find(' ', begin);
                    if (end == std::string_view::npos) {
                        end = box->size();
                    }
                    if (end > begin) {
                        if (const auto number = svgConvertDouble(box->substr(begin, end - begin))) {
                            viewBox.push_back(*number);
                        }
                    }
                    begin = end + 1;
                }
                widthMillimetres.reset();
                const auto width = scanAttributeValue("width", line);
                if (width && width->ends_with("mm")) {
                    widthMillimetres = svgConvertDouble(width->substr(0, width->size() - 2));
                }
            }
        }
        if (lineHolds(line, "<g ") && lineHolds(line, " data-head=\"1\"")) {
            if (auto head = scanNoteHead(lines, i)) {
                noteHeads.push_back(*head);
            }
        }
        if (lineHolds(line, "<g data-bar=")) {
            const auto bar = scanInteger(scanAttributeValue("data-bar", line));
            const auto piece = scanInteger(scanAttributeValue("data-break", line));
            if (bar && piece) {
                if (const auto position = markPosition(lines, i)) {
                    std::optional<SystemExtent> extent;
                    const auto systemY0 = scanReal(scanAttributeValue("data-sys-y0", line));
                    const auto systemY1 = scanReal(scanAttributeValue("data-sys-y1", line));
                    if (systemY0 && systemY1) {
                        extent = SystemExtent{position->y - *systemY1, position->y - *systemY0};
                    }
                    barLines.push_back({*bar, *piece, position->x, position->y, extent});
                }
                continue;
            }
        }
        if (lineHolds(line, "<g data-start=")) {
            if (const auto bar = scanInteger(scanAttributeValue("data-start", line))) {
                if (const auto position = markPosition(lines, i)) {
                    barStarts.push_back({*bar, position->x, position->y});
                }
                continue;
            }
        }
        if (auto candidate = staffLineCandidate(lines, i)) {
            candidates.push_back(std::move(*candidate));
        }
    }

    TextCounts widths;
    for (const auto& candidate : candidates) {
        ++widths[candidate.strokeWidth];
    }
    if (const auto prevailing = mostFrequentText(widths)) {
        for (const auto& candidate : candidates) {
            if (candidate.strokeWidth == prevailing->first) {
                staffLines.push_back(candidate.line);
            }
        }
    }
}

std::vector<SVGPageScan::Staff> SVGPageScan::staves() const {
    std::vector<Staff> out;
    for (const StaffCluster& cluster : staffClusters(staffLines)) {
        if (cluster.count >= 2) {
            out.push_back({cluster.first, cluster.last});
        }
    }
    return out;
}

std::optional<std::vector<std::vector<SVGPageScan::Staff>>>
SVGPageScan::stavesBySystem(std::int64_t stavesPerSystem) const {
    const std::vector<Staff> staves = mergedStaves(staffLines);
    if (stavesPerSystem < 1 || staves.empty() || staves.size() % static_cast<std::uint64_t>(stavesPerSystem) != 0) {
        return std::nullopt;
    }
    const auto size = static_cast<std::size_t>(stavesPerSystem);
    std::vector<std::vector<Staff>> groups;
    for (std::size_t at = 0; at < staves.size(); at += size) {
        groups.emplace_back(staves.begin() + static_cast<std::ptrdiff_t>(at),
                            staves.begin() + static_cast<std::ptrdiff_t>(at + size));
    }
    return groups;
}

std::optional<std::vector<SVGPageScan::System>> SVGPageScan::systems(std::int64_t stavesPerSystem) const {
    const auto groups = stavesBySystem(stavesPerSystem);
    if (!groups) {
        return std::nullopt;
    }
    std::vector<System> out;
    for (const std::vector<Staff>& group : *groups) {
        System system{group.front().top, group.back().bottom, 0, 0};
        bool reached = false;
        for (const HLine& line : staffLines) {
            if (line.y >= system.top - 0.01 && line.y <= system.bottom + 0.01) {
                system.left = reached ? std::min(system.left, line.x0) : line.x0;
                system.right = reached ? std::max(system.right, line.x1) : line.x1;
                reached = true;
            }
        }
        out.push_back(system);
    }
    return out;
}

std::optional<SVGPageScan::Bounds> SVGPageScan::pathBounds(std::string_view d) {
    char32_t command = U' ';
    std::vector<double> numbers;
    std::string token;
    PathPoint current;
    PathPoint subpathStart;
    double minX = std::numeric_limits<double>::infinity();
    double minY = minX;
    double maxX = -minX;
    double maxY = -minX;
    const auto apply = [&] { applyPathCommand(command, numbers, current, subpathStart, minX, maxX, minY, maxY); };
    for (std::size_t offset = 0; offset < d.size();) {
        const sketch::text::DecodedScalar decoded = sketch::text::decodeScalar(d, offset);
        const char32_t c = decoded.scalar;
        if (decoded.valid && c != U'e' && c != U'E' && sketch::text::isLetter(c)) {
            flushNumber(token, numbers);
            apply();
            if (c == U'z' || c == U'Z') {
                current = subpathStart;
                command = U' ';
            } else {
                command = c;
            }
        } else if (c == U'-' || c == U'+') {
            if (token.empty()) {
                token.push_back(static_cast<char>(c));
            } else if (token.back() == 'e' || token.back() == 'E') {
                token.push_back(static_cast<char>(c));
            } else {
                flushNumber(token, numbers);
                token.push_back(static_cast<char>(c));
            }
        } else if (c == U' ' || c == U',' || c == U'\n') {
            flushNumber(token, numbers);
        } else if (c == U'.') {
            if (token.find('.') != std::string::npos) {
                flushNumber(token, numbers);
            }
            token.push_back('.');
        } else {
            token.append(d.substr(offset, decoded.length));
        }
        offset += decoded.length;
    }
    flushNumber(token, numbers);
    apply();
    if (minX == std::numeric_limits<double>::infinity() || minY == std::numeric_limits<double>::infinity()) {
        return std::nullopt;
    }
    return Bounds{minX, minY, maxX, maxY};
}

} // namespace ondrel::output
