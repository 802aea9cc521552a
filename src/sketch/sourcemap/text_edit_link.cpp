#include "sketch/sourcemap/text_edit_link.hpp"

#include <cstddef>
#include <limits>
#include <vector>

namespace ondrel::sketch {

std::optional<std::int64_t> parseLinkInteger(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    // Accumulate the magnitude unsigned so that the most negative value still reads.
    const std::uint64_t limit = negative
        ? std::uint64_t{1} << 63
        : static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    std::uint64_t magnitude = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (magnitude > (limit - digit) / 10) {
            return std::nullopt;
        }
        magnitude = magnitude * 10 + digit;
    }
    if (negative) {
        return magnitude == (std::uint64_t{1} << 63)
            ? std::numeric_limits<std::int64_t>::min()
            : -static_cast<std::int64_t>(magnitude);
    }
    return static_cast<std::int64_t>(magnitude);
}

std::optional<LinkPosition> locationLineAndColumn(std::string_view location) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t colon = location.find(':', start);
        if (colon == std::string_view::npos) {
            fields.push_back(location.substr(start));
            break;
        }
        fields.push_back(location.substr(start, colon - start));
        start = colon + 1;
    }
    if (fields.size() < 4) {
        return std::nullopt;
    }
    const std::optional<std::int64_t> line = parseLinkInteger(fields[fields.size() - 3]);
    const std::optional<std::int64_t> column = parseLinkInteger(fields[fields.size() - 2]);
    if (!line || !column) {
        return std::nullopt;
    }
    return LinkPosition{*line, *column};
}

std::optional<LinkPosition> TextEditLink::parse(std::string_view link) {
    if (!link.starts_with("textedit:")) {
        return std::nullopt;
    }
    return locationLineAndColumn(link);
}

} // namespace ondrel::sketch
