#include "output/svg_links.hpp"

#include "sketch/text/unicode_text.hpp"

#include <optional>

namespace ondrel::output {

namespace {

// The end of a link start tag beginning at `at` ("<a", one white-space character, anything
// but ">", then ">" and an optional line feed); none when no start tag begins there.
std::optional<std::size_t> linkStartTagEnd(std::string_view text, std::size_t at) {
    if (text.compare(at, 2, "<a") != 0 || at + 2 >= text.size()) {
        return std::nullopt;
    }
    const sketch::text::DecodedScalar space = sketch::text::decodeScalar(text, at + 2);
    if (!space.valid || !sketch::text::isWhiteSpace(space.scalar)) {
        return std::nullopt;
    }
    const std::size_t close = text.find('>', at + 2 + space.length);
    if (close == std::string_view::npos) {
        return std::nullopt;
    }
    std::size_t end = close + 1;
    if (end < text.size() && text[end] == '\n') {
        ++end;
    }
    return end;
}

std::string withoutEvery(std::string_view text, std::string_view piece) {
    std::string out;
    out.reserve(text.size());
    std::size_t begin = 0;
    for (std::size_t found = text.find(piece); found != std::string_view::npos; found = text.find(piece, begin)) {
        out.append(text.substr(begin, found - begin));
        begin = found + piece.size();
    }
    out.append(text.substr(begin));
    return out;
}

} // namespace

std::string stripLinks(std::string_view svg) {
    std::string withoutStarts;
    withoutStarts.reserve(svg.size());
    std::size_t copied = 0;
    for (std::size_t at = svg.find("<a"); at != std::string_view::npos; at = svg.find("<a", at)) {
        if (const auto end = linkStartTagEnd(svg, at)) {
            withoutStarts.append(svg.substr(copied, at - copied));
            copied = *end;
            at = *end;
        } else {
            at += 2;
        }
    }
    withoutStarts.append(svg.substr(copied));
    return withoutEvery(withoutEvery(withoutStarts, "</a>\n"), "</a>");
}

} // namespace ondrel::output
