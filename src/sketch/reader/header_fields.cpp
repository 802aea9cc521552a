#include "sketch/reader/song_builder.hpp"

#include "sketch/text/unicode_text.hpp"
#include "sketch/syntax/whitespace.hpp"

#include <map>

namespace ondrel::sketch {

namespace {

bool isEarlierField(const std::string& name) {
    return name == "sketchFormat" || name == "sketchScale" || name == "sketchIntonation" || name == "sketchRoot";
}

// A decimal integer with an optional sign, digits only.
std::optional<std::int64_t> signedDecimal(std::string_view text) {
    std::string_view digits = text;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty() || digits.size() > 18) return std::nullopt;
    std::int64_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return negative ? -value : value;
}

} // namespace

std::optional<std::int64_t> SongBuilder::decimalInteger(std::string_view text) { return signedDecimal(text); }

std::variant<SongBuilder::HeaderRead, SongBuilder::HeaderFailure> SongBuilder::readHeader(
    const std::vector<VdAssignment>& assignments, std::int64_t line, const SpanIndex& spans, bool earlierFormat) {
    auto failure = [](std::int64_t at, std::string message, const std::string& field) {
        return HeaderFailure{DialectError::layout(at, std::move(message)), field};
    };
    if (!earlierFormat) {
        for (const VdAssignment& a : assignments) {
            if (a.name.starts_with("sketch")) {
                return failure(a.position.line,
                               "This sketch was written by an earlier Ondrel; convert it with brennic.", a.name);
            }
        }
    }
    HeaderRead read;
    std::map<std::string, std::string> strings;
    std::map<std::string, std::int64_t> firstLine;
    for (const VdAssignment& a : assignments) {
        firstLine.emplace(a.name, a.position.line);
        if (const auto* s = std::get_if<VdValue::String>(&a.value.value)) {
            strings[a.name] = s->text;
            if (a.name == "title") {
                read.title = s->text;
                continue;
            }
        }
        if (earlierFormat && isEarlierField(a.name)) continue;
        if (a.name.starts_with("sketch")) {
            return failure(a.position.line,
                           "Unknown sketch field '" + a.name +
                               "': the earlier sketch fields are sketchFormat, sketchScale, sketchIntonation "
                               "and sketchRoot.",
                           a.name);
        }
        std::optional<IntRange> tokenRange = spans.tokenRange(a.position);
        if (!tokenRange) continue;
        std::vector<Token> tokens = spans.tokensIn(*tokenRange);
        if (tokens.size() < 3) continue;
        std::string value = text::sliceUtf16(spans.text, static_cast<std::size_t>(tokens[2].utf16Range.lowerBound),
                                       static_cast<std::size_t>(tokens.back().utf16Range.upperBound));
        read.extras.push_back(HeaderExtra{a.name, collapseWhitespaceOutsideStrings(value)});
    }
    if (!earlierFormat) return read;

    auto lineOf = [&](const std::string& name) {
        auto found = firstLine.find(name);
        return found == firstLine.end() ? line : found->second;
    };
    if (auto format = strings.find("sketchFormat"); format != strings.end()) {
        if (format->second != "1" && format->second != "2") {
            return failure(lineOf("sketchFormat"),
                           "sketchFormat must be \"1\" or \"2\", not \"" + format->second + "\".", "sketchFormat");
        }
    }
    if (auto scale = strings.find("sketchScale"); scale != strings.end()) read.scaleCode = scale->second;
    if (auto root = strings.find("sketchRoot"); root != strings.end()) {
        std::optional<std::int64_t> value = signedDecimal(root->second);
        if (!value || *value < 0 || *value > 23) {
            return failure(lineOf("sketchRoot"),
                           "sketchRoot must be a number from 0 to 23, not \"" + root->second + "\".", "sketchRoot");
        }
        read.root = value;
    }
    if (auto intonation = strings.find("sketchIntonation"); intonation != strings.end()) {
        if (intonation->second != "equal" && intonation->second != "traditional") {
            return failure(lineOf("sketchIntonation"),
                           "Unknown intonation \"" + intonation->second + "\"; expected equal or traditional.",
                           "sketchIntonation");
        }
        read.intonationText = intonation->second;
    }
    return read;
}

} // namespace ondrel::sketch
