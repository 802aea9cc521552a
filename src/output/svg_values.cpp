#include "output/svg_values.hpp"

#include "sketch/text/c_number.hpp"
#include "sketch/text/unicode_text.hpp"

#include <unicode/uchar.h>

#include <array>
#include <cmath>

namespace ondrel::output {

namespace {

namespace text = sketch::text;

} // namespace

// The whole text as one floating-point literal (decimal or hexadecimal, inf, nan).
std::optional<double> svgConvertDouble(std::string_view value) { return text::parseCDouble(value); }

namespace {

bool isSpaceOrTab(char32_t scalar) {
    return scalar == U'\t' || u_charType(static_cast<UChar32>(scalar)) == U_SPACE_SEPARATOR;
}

// Removes spaces and tabs at both ends; line breaks stay.
std::string_view trimSpacesAndTabs(std::string_view value) {
    std::size_t begin = value.size();
    std::size_t end = 0;
    for (std::size_t offset = 0; offset < value.size();) {
        const text::DecodedScalar decoded = text::decodeScalar(value, offset);
        if (!(decoded.valid && isSpaceOrTab(decoded.scalar))) {
            if (begin == value.size()) begin = offset;
            end = offset + decoded.length;
        }
        offset += decoded.length;
    }
    if (begin >= end) return {};
    return value.substr(begin, end - begin);
}

// Pieces of a text between runs of Unicode white space.
std::vector<std::string_view> splitAtWhiteSpace(std::string_view value) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    bool inPiece = false;
    for (std::size_t offset = 0; offset < value.size();) {
        const text::DecodedScalar decoded = text::decodeScalar(value, offset);
        const bool space = decoded.valid && text::isWhiteSpace(decoded.scalar);
        if (space && inPiece) {
            pieces.push_back(value.substr(start, offset - start));
            inPiece = false;
        } else if (!space && !inPiece) {
            start = offset;
            inPiece = true;
        }
        offset += decoded.length;
    }
    if (inPiece) pieces.push_back(value.substr(start));
    return pieces;
}

bool isPathSeparator(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ','; }
bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }
bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

constexpr double svgPi = 3.141592653589793;

SVGPage::Transform transformItem(std::string_view name, const std::vector<double>& args) {
    const std::size_t count = args.size();
    if (name == "translate" && count >= 1) return {1, 0, 0, 1, args[0], count >= 2 ? args[1] : 0};
    if (name == "scale" && count >= 1) return {args[0], 0, 0, count >= 2 ? args[1] : args[0], 0, 0};
    if (name == "rotate" && count >= 1) {
        const double theta = args[0] * svgPi / 180;
        const double cosine = std::cos(theta);
        const double sine = std::sin(theta);
        if (count == 3) {
            const double cx = args[1];
            const double cy = args[2];
            return {cosine, sine, -sine, cosine, cx - cx * cosine + cy * sine, cy - cx * sine - cy * cosine};
        }
        return {cosine, sine, -sine, cosine, 0, 0};
    }
    if (name == "matrix" && count == 6) return {args[0], args[1], args[2], args[3], args[4], args[5]};
    if (name == "skewX" && count == 1) return {1, 0, std::tan(args[0] * svgPi / 180), 1, 0, 0};
    if (name == "skewY" && count == 1) return {1, std::tan(args[0] * svgPi / 180), 0, 1, 0, 0};
    return SVGPage::Transform::identity();
}

// Reads `count` numbers into `out`; false when one of them cannot be read.
bool readPathNumbers(PathCursor& cursor, std::size_t count, double* out) {
    for (std::size_t n = 0; n < count; ++n) {
        const std::optional<double> number = cursor.nextNumber();
        if (!number) return false;
        out[n] = *number;
    }
    return true;
}

// An arc flag: a single 0 or 1, or else a whole number whose value does not matter.
bool readArcFlag(PathCursor& cursor) {
    cursor.skipSeparators();
    if (cursor.position < cursor.bytes.size()) {
        const char c = cursor.bytes[cursor.position];
        if (c == '0' || c == '1') {
            ++cursor.position;
            return true;
        }
    }
    return cursor.nextNumber().has_value();
}

} // namespace

std::optional<std::string_view> attributeValue(const SVGAttributes& attributes, std::string_view name) {
    const auto found = attributes.find(name);
    if (found == attributes.end()) return std::nullopt;
    return std::string_view(found->second);
}

double parseNumber(std::optional<std::string_view> value) {
    if (!value) return 0;
    const std::optional<double> number = svgConvertDouble(trimSpacesAndTabs(*value));
    if (!number || !std::isfinite(*number)) return 0;
    return *number;
}

std::vector<double> parseNumberList(std::string_view value) {
    std::vector<double> numbers;
    std::size_t start = 0;
    for (std::size_t n = 0; n <= value.size(); ++n) {
        const bool separator =
            n == value.size() || value[n] == ' ' || value[n] == ',' || value[n] == '\n' || value[n] == '\t' ||
            value[n] == '\r';
        if (!separator) continue;
        if (n > start) {
            if (const std::optional<double> number = svgConvertDouble(value.substr(start, n - start)))
                numbers.push_back(*number);
        }
        start = n + 1;
    }
    return numbers;
}

std::optional<double> parseLength(std::optional<std::string_view> value) {
    if (!value) return std::nullopt;
    std::string_view trimmed = trimSpacesAndTabs(*value);
    double factor = 0.75;
    static constexpr std::array<std::pair<std::string_view, double>, 4> units{{
        {"mm", 2.834645669291339},
        {"in", 72},
        {"pt", 1},
        {"px", 0.75},
    }};
    for (const auto& [suffix, perUnit] : units) {
        if (trimmed.ends_with(suffix)) {
            trimmed.remove_suffix(2);
            factor = perUnit;
            break;
        }
    }
    const std::optional<double> number = svgConvertDouble(trimmed);
    if (!number || !std::isfinite(*number) || !(*number > 0)) return std::nullopt;
    return *number * factor;
}

SVGPage::Paint parsePaint(std::optional<std::string_view> value, const SVGPage::Paint& fallback) {
    if (!value) return fallback;
    const std::string_view trimmed = trimSpacesAndTabs(*value);
    if (trimmed.empty()) return fallback;
    if (trimmed == "none") return SVGPage::Paint::none();
    if (trimmed == "currentColor") return SVGPage::Paint::currentColor();
    if (trimmed.size() >= 3) {
        std::string head(trimmed.substr(0, 3));
        for (char& c : head) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        if (head == "url") return SVGPage::Paint::none();
    }
    if (trimmed.front() == '#') {
        const std::string_view digits = trimmed.substr(1);
        std::array<int, 6> values{};
        bool allHex = digits.size() == 3 || digits.size() == 6;
        for (std::size_t n = 0; allHex && n < digits.size(); ++n) {
            values[n] = hexDigitValue(digits[n]);
            allHex = values[n] >= 0;
        }
        if (allHex && digits.size() == 3) {
            return SVGPage::Paint::rgb(static_cast<std::uint8_t>(values[0] * 17), static_cast<std::uint8_t>(values[1] * 17),
                                       static_cast<std::uint8_t>(values[2] * 17));
        }
        if (allHex) {
            return SVGPage::Paint::rgb(static_cast<std::uint8_t>(values[0] * 16 + values[1]),
                                       static_cast<std::uint8_t>(values[2] * 16 + values[3]),
                                       static_cast<std::uint8_t>(values[4] * 16 + values[5]));
        }
    }
    return SVGPage::Paint::currentColor();
}

SVGPage::Transform parseTransformList(std::string_view value) {
    std::string list(value);
    for (char& c : list) {
        if (c == ',') c = ' ';
    }
    SVGPage::Transform accumulated = SVGPage::Transform::identity();
    std::size_t position = 0;
    while (true) {
        const std::size_t open = list.find('(', position);
        if (open == std::string::npos) break;
        const std::size_t close = list.find(')', open + 1);
        if (close == std::string::npos) break;
        const std::string_view name = text::trimmedWhiteSpace(std::string_view(list).substr(position, open - position));
        std::vector<double> args;
        for (std::string_view piece : splitAtWhiteSpace(std::string_view(list).substr(open + 1, close - open - 1))) {
            if (const std::optional<double> number = svgConvertDouble(piece)) args.push_back(*number);
        }
        accumulated = transformItem(name, args).concatenating(accumulated);
        position = close + 1;
    }
    for (double part : {accumulated.a, accumulated.b, accumulated.c, accumulated.d, accumulated.e, accumulated.f}) {
        if (!std::isfinite(part)) return SVGPage::Transform::identity();
    }
    return accumulated;
}

void PathCursor::skipSeparators() {
    while (position < bytes.size() && isPathSeparator(bytes[position])) ++position;
}

std::optional<double> PathCursor::nextNumber() {
    skipSeparators();
    const std::size_t start = position;
    if (position < bytes.size() && (bytes[position] == '+' || bytes[position] == '-')) ++position;
    std::size_t digits = 0;
    while (position < bytes.size() && isAsciiDigit(bytes[position])) {
        ++position;
        ++digits;
    }
    if (position < bytes.size() && bytes[position] == '.') {
        ++position;
        while (position < bytes.size() && isAsciiDigit(bytes[position])) {
            ++position;
            ++digits;
        }
    }
    if (digits == 0) {
        position = start;
        return std::nullopt;
    }
    if (position < bytes.size() && (bytes[position] == 'e' || bytes[position] == 'E')) {
        std::size_t exponent = position + 1;
        if (exponent < bytes.size() && (bytes[exponent] == '+' || bytes[exponent] == '-')) ++exponent;
        if (exponent < bytes.size() && isAsciiDigit(bytes[exponent])) {
            while (exponent < bytes.size() && isAsciiDigit(bytes[exponent])) ++exponent;
            position = exponent;
        }
    }
    const std::optional<double> number = svgConvertDouble(bytes.substr(start, position - start));
    if (!number || !std::isfinite(*number)) {
        position = start;
        return std::nullopt;
    }
    return number;
}

std::vector<SVGPage::Segment> parsePathData(std::string_view value) {
    using Segment = SVGPage::Segment;
    std::vector<Segment> segments;
    PathCursor cursor(value);
    double px = 0, py = 0;          // current point
    double sx = 0, sy = 0;          // start of the subpath
    double c2x = 0, c2y = 0;        // last cubic control point
    double qx = 0, qy = 0;          // last quadratic control point
    bool cubic = false;
    bool quadratic = false;
    char last = 0;                  // no command yet
    std::array<double, 7> n{};

    while (true) {
        cursor.skipSeparators();
        if (cursor.position >= value.size()) return segments;
        const char b = value[cursor.position];
        char command = 0;
        if (isAsciiLetter(b) && b != 'e' && b != 'E') {
            ++cursor.position;
            if (b == 'z' || b == 'Z') {
                segments.push_back(Segment::close());
                px = sx;
                py = sy;
                cubic = quadratic = false;
                last = b;
                continue;
            }
            command = b;
        } else {
            if (last == 0) return segments;
            command = last;
        }
        const bool relative = command >= 'a' && command <= 'z';
        const double bx = relative ? px : 0;
        const double by = relative ? py : 0;
        const char lower = relative ? command : static_cast<char>(command - 'A' + 'a');
        switch (lower) {
        case 'm':
            if (!readPathNumbers(cursor, 2, n.data())) return segments;
            px = sx = bx + n[0];
            py = sy = by + n[1];
            segments.push_back(Segment::move(px, py));
            cubic = quadratic = false;
            last = relative ? 'l' : 'L';
            continue;
        case 'l':
        case 'h':
        case 'v':
            if (!readPathNumbers(cursor, lower == 'l' ? 2 : 1, n.data())) return segments;
            if (lower != 'v') px = bx + n[0];
            if (lower == 'l') py = by + n[1];
            if (lower == 'v') py = by + n[0];
            segments.push_back(Segment::line(px, py));
            cubic = quadratic = false;
            break;
        case 'c':
            if (!readPathNumbers(cursor, 6, n.data())) return segments;
            c2x = bx + n[2];
            c2y = by + n[3];
            segments.push_back(Segment::curve(bx + n[0], by + n[1], c2x, c2y, bx + n[4], by + n[5]));
            px = bx + n[4];
            py = by + n[5];
            cubic = true;
            quadratic = false;
            break;
        case 's': {
            if (!readPathNumbers(cursor, 4, n.data())) return segments;
            const double c1x = cubic ? 2 * px - c2x : px;
            const double c1y = cubic ? 2 * py - c2y : py;
            c2x = bx + n[0];
            c2y = by + n[1];
            segments.push_back(Segment::curve(c1x, c1y, c2x, c2y, bx + n[2], by + n[3]));
            px = bx + n[2];
            py = by + n[3];
            cubic = true;
            quadratic = false;
            break;
        }
        case 'q':
            if (!readPathNumbers(cursor, 4, n.data())) return segments;
            qx = bx + n[0];
            qy = by + n[1];
            segments.push_back(Segment::quad(qx, qy, bx + n[2], by + n[3]));
            px = bx + n[2];
            py = by + n[3];
            quadratic = true;
            cubic = false;
            break;
        case 't': {
            if (!readPathNumbers(cursor, 2, n.data())) return segments;
            const double cx = quadratic ? 2 * px - qx : px;
            const double cy = quadratic ? 2 * py - qy : py;
            qx = cx;
            qy = cy;
            segments.push_back(Segment::quad(cx, cy, bx + n[0], by + n[1]));
            px = bx + n[0];
            py = by + n[1];
            quadratic = true;
            cubic = false;
            break;
        }
        case 'a':
            // Radii and rotation are read but not used: an arc is drawn as a line to its end.
            if (!readPathNumbers(cursor, 3, n.data())) return segments;
            if (!readArcFlag(cursor) || !readArcFlag(cursor)) return segments;
            if (!readPathNumbers(cursor, 2, n.data())) return segments;
            px = bx + n[0];
            py = by + n[1];
            segments.push_back(Segment::line(px, py));
            cubic = quadratic = false;
            break;
        default:
            return segments;
        }
        last = command;
    }
}

std::vector<SVGPage::Segment> rectOutline(const SVGAttributes& attributes) {
    using Segment = SVGPage::Segment;
    const double x = parseNumber(attributeValue(attributes, "x"));
    const double y = parseNumber(attributeValue(attributes, "y"));
    const double w = parseNumber(attributeValue(attributes, "width"));
    const double h = parseNumber(attributeValue(attributes, "height"));
    if (!(w > 0) || !(h > 0)) return {};

    const auto radius = [&](std::string_view name) -> std::optional<double> {
        const std::optional<std::string_view> written = attributeValue(attributes, name);
        if (!written) return std::nullopt;
        const std::optional<double> number = svgConvertDouble(trimSpacesAndTabs(*written));
        return number && std::isfinite(*number) ? *number : 0.0;
    };
    const std::optional<double> writtenRx = radius("rx");
    const std::optional<double> writtenRy = radius("ry");
    const double rx = writtenRx ? *writtenRx : writtenRy.value_or(0);
    const double ry = writtenRy ? *writtenRy : writtenRx.value_or(0);
    const double rxc = rx <= 0 ? 0 : std::min(rx, w / 2);
    const double ryc = std::min(ry, h / 2);

    if (!(ry > 0 && rxc > 0 && ryc > 0)) {
        return {Segment::move(x, y), Segment::line(x + w, y), Segment::line(x + w, y + h), Segment::line(x, y + h),
                Segment::close()};
    }
    constexpr double k = 0.5522847498307936;
    return {
        Segment::move(x + rxc, y),
        Segment::line(x + w - rxc, y),
        Segment::curve(x + w - rxc + k * rxc, y, x + w, y + ryc - k * ryc, x + w, y + ryc),
        Segment::line(x + w, y + h - ryc),
        Segment::curve(x + w, y + h - ryc + k * ryc, x + w - rxc + k * rxc, y + h, x + w - rxc, y + h),
        Segment::line(x + rxc, y + h),
        Segment::curve(x + rxc - k * rxc, y + h, x, y + h - ryc + k * ryc, x, y + h - ryc),
        Segment::line(x, y + ryc),
        Segment::curve(x, y + ryc - k * ryc, x + rxc - k * rxc, y, x + rxc, y),
        Segment::close(),
    };
}

} // namespace ondrel::output
