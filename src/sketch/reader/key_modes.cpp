#include "sketch/reader/song_builder.hpp"

#include "sketch/text/unicode_text.hpp"

namespace ondrel::sketch {

namespace {

// The text's pieces between runs of white space, joined with single spaces.
std::string joinedAtWhiteSpace(std::string_view text) {
    std::string joined;
    std::string piece;
    auto flush = [&] {
        if (piece.empty()) return;
        if (!joined.empty()) joined += ' ';
        joined += piece;
        piece.clear();
    };
    std::size_t offset = 0;
    while (offset < text.size()) {
        const text::DecodedScalar decoded = text::decodeScalar(text, offset);
        const std::size_t length = decoded.length == 0 ? 1 : decoded.length;
        if (text::isWhiteSpace(decoded.scalar)) {
            flush();
        } else {
            piece.append(text.substr(offset, length));
        }
        offset += length;
    }
    flush();
    return joined;
}

} // namespace

std::vector<SongBuilder::KeyModeEntry> SongBuilder::readKeyModes(const std::vector<VdTopLevelItem>& items,
                                                                 const std::vector<SketchLayout::Role>& roles,
                                                                 bool earlierFormat, BuildContext& context) {
    std::vector<KeyModeEntry> entries;
    for (std::size_t index = 0; index < items.size() && index < roles.size(); ++index) {
        if (roles[index] != SketchLayout::Role::keyModes) continue;
        const auto* item = items[index].kind.get<VdTopLevelItem::Kind::Assignment>();
        if (!item) continue;
        const VdAssignment& assignment = item->assignment;
        const auto* scheme = std::get_if<VdValue::Scheme>(&assignment.value.value);
        if (!scheme) continue;
        const std::int64_t line = assignment.position.line;
        const std::optional<IntRange> range = context.spans.range(assignment.position);
        auto refuse = [&](std::string message) {
            report(context, DialectError::layout(line, std::move(message)), std::nullopt, std::nullopt, std::nullopt,
                   std::nullopt, range);
        };
        if (!earlierFormat) {
            refuse(assignment.name +
                   " is a generated key mode, which an earlier Ondrel wrote; a sketch uses only ViruDaza's own keys. "
                   "Convert it with brennic.");
            continue;
        }
        const std::string joined = joinedAtWhiteSpace(scheme->text);
        if (!joined.starts_with("#`(") || !joined.ends_with(")")) {
            refuse(assignment.name + " is not a list of key alterations.");
            continue;
        }
        bool seen = false;
        for (const KeyModeEntry& entry : entries) seen = seen || entry.name == assignment.name;
        if (seen) {
            refuse(assignment.name + " is defined twice.");
            continue;
        }
        entries.push_back(KeyModeEntry{assignment.name, line, range});
    }
    return entries;
}

} // namespace ondrel::sketch
