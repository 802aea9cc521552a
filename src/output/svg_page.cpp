#include "output/svg_page.hpp"

namespace ondrel::output {

SVGTransform SVGTransform::concatenating(const SVGTransform& u) const {
    return {a * u.a + b * u.c,       a * u.b + b * u.d,       c * u.a + d * u.c,
            c * u.b + d * u.d,       e * u.a + f * u.c + u.e, e * u.b + f * u.d + u.f};
}

std::pair<double, double> SVGTransform::apply(double x, double y) const {
    return {a * x + c * y + e, b * x + d * y + f};
}

bool SVGLink::contains(double x, double y) const { return x0 <= x && x <= x1 && y0 <= y && y <= y1; }

const char* SVGPage::Failure::what() const noexcept {
    switch (kind) {
    case Kind::notUTF8: return "SVG page: not UTF-8";
    case Kind::documentTypeDeclaration: return "SVG page: markup declaration";
    case Kind::malformed: return "SVG page: malformed";
    case Kind::noViewBox: return "SVG page: no view box";
    case Kind::tooLarge: return "SVG page: too large";
    }
    return "SVG page: unreadable";
}

std::optional<SVGPage::Link> SVGPage::link(double x, double y) const {
    const Link* best = nullptr;
    double bestArea = 0;
    for (const Link& candidate : links) {
        if (!candidate.contains(x, y)) continue;
        const double area = (candidate.x1 - candidate.x0) * (candidate.y1 - candidate.y0);
        if (best == nullptr || area < bestArea) {
            best = &candidate;
            bestArea = area;
        }
    }
    if (best == nullptr) return std::nullopt;
    return *best;
}

} // namespace ondrel::output
