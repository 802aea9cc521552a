#include "sketch/syntax/line_table.hpp"

#include "sketch/text/unicode_text.hpp"

#include <algorithm>

namespace ondrel::sketch {

namespace {

std::int64_t utf16UnitCount(char32_t scalar) { return scalar > 0xFFFF ? 2 : 1; }

} // namespace

LineTable::LineTable(std::string source) : text(std::move(source)) {
    starts.push_back(0);
    byteStarts_.push_back(0);
    text::CharacterStream stream(text);
    for (; !stream.atEnd(); stream.advance()) {
        const text::CharacterSpan& c = stream.current();
        if (text::isLineBreak(c.firstScalar)) {
            const auto offset = static_cast<std::int64_t>(c.utf16Offset);
            ends.push_back(offset);
            byteEnds_.push_back(c.byteOffset);
            starts.push_back(offset + static_cast<std::int64_t>(c.utf16Length));
            byteStarts_.push_back(c.byteOffset + c.byteLength);
        }
    }
    length = static_cast<std::int64_t>(stream.current().utf16Offset);
    ends.push_back(length);
    byteEnds_.push_back(text.size());
}

std::optional<IntRange> LineTable::range(std::int64_t line) const {
    if (line < 1 || line > lineCount()) {
        return std::nullopt;
    }
    const auto i = static_cast<std::size_t>(line - 1);
    return IntRange{starts[i], ends[i]};
}

std::int64_t LineTable::lineIndex(std::int64_t offset) const {
    if (starts.size() < 2) {
        return 0;
    }
    std::int64_t low = 0;
    std::int64_t high = lineCount() - 1;
    while (low < high) {
        const std::int64_t mid = low + (high - low + 1) / 2;
        if (offset < starts[static_cast<std::size_t>(mid)]) {
            high = mid - 1;
        } else {
            low = mid;
        }
    }
    return low;
}

std::int64_t LineTable::line(std::int64_t offset) const {
    return lineIndex(std::clamp<std::int64_t>(offset, 0, length)) + 1;
}

std::string_view LineTable::lineView(std::int64_t index) const {
    if (index < 0 || index >= lineCount()) {
        return {};
    }
    const auto i = static_cast<std::size_t>(index);
    return std::string_view(text).substr(byteStarts_[i], byteEnds_[i] - byteStarts_[i]);
}

std::string LineTable::lineText(std::int64_t index) const { return std::string(lineView(index)); }

LineTable::Position LineTable::position(std::int64_t offset) const {
    const std::int64_t clamped = std::clamp<std::int64_t>(offset, 0, length);
    const std::int64_t i = lineIndex(clamped);
    std::int64_t d = starts[static_cast<std::size_t>(i)];
    std::int64_t c = 1;
    for (const text::CharacterSpan& ch : text::characters(lineView(i))) {
        const auto h = static_cast<std::int64_t>(ch.utf16Length);
        if (d + h > clamped) {
            break;
        }
        ++c;
        d += h;
    }
    return {i + 1, c};
}

std::optional<std::int64_t> LineTable::offsetColumn(std::int64_t line, std::int64_t column) const {
    if (line < 1 || line > lineCount() || column < 1) {
        return std::nullopt;
    }
    std::int64_t offset = starts[static_cast<std::size_t>(line - 1)];
    std::int64_t k = 1;
    for (const text::CharacterSpan& ch : text::characters(lineView(line - 1))) {
        if (k == column) {
            return offset;
        }
        offset += static_cast<std::int64_t>(ch.utf16Length);
        ++k;
    }
    if (k == column) {
        return offset;
    }
    return std::nullopt;
}

std::optional<std::int64_t> LineTable::offsetScalarColumn(std::int64_t line,
                                                          std::int64_t scalarColumn) const {
    if (line < 1 || line > lineCount() || scalarColumn < 0) {
        return std::nullopt;
    }
    const std::string_view view = lineView(line - 1);
    std::int64_t offset = starts[static_cast<std::size_t>(line - 1)];
    std::int64_t k = 0;
    for (std::size_t b = 0; b < view.size();) {
        if (k == scalarColumn) {
            return offset;
        }
        const text::DecodedScalar d = text::decodeScalar(view, b);
        offset += utf16UnitCount(d.scalar);
        b += d.length;
        ++k;
    }
    if (k == scalarColumn) {
        return offset;
    }
    return std::nullopt;
}

LineTable::Position LineTable::scalarPosition(std::int64_t offset) const {
    const std::int64_t ln = line(offset);
    const auto i = static_cast<std::size_t>(ln - 1);
    const std::int64_t clamped = std::clamp<std::int64_t>(offset, starts[i], ends[i]);
    const std::string_view view = lineView(ln - 1);
    std::int64_t run = starts[i];
    std::int64_t passed = 0;
    for (std::size_t b = 0; b < view.size();) {
        const text::DecodedScalar d = text::decodeScalar(view, b);
        if (run + utf16UnitCount(d.scalar) > clamped) {
            break;
        }
        run += utf16UnitCount(d.scalar);
        b += d.length;
        ++passed;
    }
    return {ln, passed};
}

} // namespace ondrel::sketch
