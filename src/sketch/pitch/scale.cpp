#include "sketch/pitch/scale.hpp"

#include "sketch/pitch/blank_trimming.hpp"
#include "sketch/pitch/scale_values.hpp"
#include "sketch/text/unicode_text.hpp"

#include <bit>
#include <cmath>

namespace ondrel::sketch {

std::string rawValue(ScaleSet set) {
    switch (set) {
    case ScaleSet::west: return "west";
    case ScaleSet::arab: return "arab";
    case ScaleSet::custom: return "custom";
    }
    return "custom";
}

std::string fileName(ScaleSet set) { return rawValue(set) + ".txt"; }

std::string title(ScaleSet set) {
    switch (set) {
    case ScaleSet::west: return "Western";
    case ScaleSet::arab: return "Arabic";
    case ScaleSet::custom: return "Custom";
    }
    return "Custom";
}

std::string tag(ScaleSet set) {
    std::string upper = rawValue(set);
    for (char& c : upper) {
        c = static_cast<char>(c - 'a' + 'A');
    }
    return upper;
}

std::vector<ScaleSet> builtInScaleSets() { return {ScaleSet::west, ScaleSet::arab}; }
std::vector<ScaleSet> allScaleSets() { return {ScaleSet::west, ScaleSet::arab, ScaleSet::custom}; }

template <>
std::vector<ScaleSet> allCases<ScaleSet>() {
    return allScaleSets();
}

template <>
std::optional<ScaleSet> fromRawValue<ScaleSet>(std::string_view text) {
    for (const auto set : allScaleSets()) {
        if (rawValue(set) == text) {
            return set;
        }
    }
    return std::nullopt;
}

ScaleError::ScaleError(std::optional<std::string> file_, std::optional<std::int64_t> line_,
                       std::optional<std::string> code_, std::string message_)
    : file(std::move(file_)), line(line_), code(std::move(code_)), message(std::move(message_)) {}

std::string ScaleError::text() const {
    std::string out;
    if (file) {
        out += *file;
        if (line) {
            out += ":" + std::to_string(*line);
        }
        out += ": ";
    }
    if (code) {
        out += "scale " + *code + ": ";
    }
    return out + message;
}

const char* ScaleError::what() const noexcept {
    try {
        what_ = text();
    } catch (...) {
        return "scale error";
    }
    return what_.c_str();
}

// ---------------------------------------------------------------------------------------
// Reading

namespace {

bool isScaleFileBreak(char32_t c) {
    return (c >= 0x0A && c <= 0x0D) || (c >= 0x1C && c <= 0x1E) || c == 0x85 || c == 0x2028 ||
           c == 0x2029;
}

// Scalars of a statement with their byte offsets, for the head-line scanner.
struct Scanner {
    std::string_view text;
    std::size_t at = 0;

    bool atEnd() const { return at >= text.size(); }
    char32_t peek() const { return text::decodeScalar(text, at).scalar; }
    void advance() { at += text::decodeScalar(text, at).length; }
    // One or more white-space scalars.
    bool whiteSpace() {
        const auto start = at;
        while (!atEnd() && text::isWhiteSpace(peek())) {
            advance();
        }
        return at > start;
    }
    // One or more scalars that are not white space.
    std::optional<std::string_view> word() {
        const auto start = at;
        while (!atEnd() && !text::isWhiteSpace(peek())) {
            advance();
        }
        if (at == start) {
            return std::nullopt;
        }
        return text.substr(start, at - start);
    }
    bool literal(std::string_view word) {
        if (text.substr(at).starts_with(word)) {
            at += word.size();
            return true;
        }
        return false;
    }
};

struct Head {
    std::string code;
    std::string name;
    std::string home;
};

// scale <ws> CODE <ws> "NAME" <ws> home <ws> HOME, the whole statement.
std::optional<Head> readHead(std::string_view statement) {
    Scanner s{statement};
    if (!s.literal("scale") || !s.whiteSpace()) {
        return std::nullopt;
    }
    const auto code = s.word();
    if (!code || !s.whiteSpace() || !s.literal("\"")) {
        return std::nullopt;
    }
    const auto close = statement.find('"', s.at);
    if (close == std::string_view::npos) {
        return std::nullopt;
    }
    const auto name = statement.substr(s.at, close - s.at);
    s.at = close + 1;
    if (!s.whiteSpace() || !s.literal("home") || !s.whiteSpace()) {
        return std::nullopt;
    }
    const auto home = s.word();
    if (!home || !s.atEnd()) {
        return std::nullopt;
    }
    return Head{std::string(*code), std::string(name), std::string(*home)};
}

std::vector<std::string> splitAtWhiteSpace(std::string_view text) {
    std::vector<std::string> parts;
    Scanner s{text};
    while (!s.atEnd()) {
        s.whiteSpace();
        if (const auto word = s.word()) {
            parts.emplace_back(*word);
        }
    }
    return parts;
}

} // namespace

std::vector<std::string> scaleFileLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        const auto decoded = text::decodeScalar(text, at);
        if (decoded.valid && isScaleFileBreak(decoded.scalar)) {
            lines.emplace_back(text.substr(start, at - start));
            at += decoded.length;
            if (decoded.scalar == U'\r' && at < text.size() && text[at] == '\n') {
                ++at;
            }
            start = at;
        } else {
            at += decoded.length;
        }
    }
    if (start < text.size()) {
        lines.emplace_back(text.substr(start));
    }
    return lines;
}

std::vector<ParsedScale> ParsedScale::read(std::string_view text, std::string_view file, ScaleSet set) {
    std::vector<ParsedScale> scales;
    const auto lines = scaleFileLines(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto number = static_cast<std::int64_t>(i + 1);
        const std::string_view line = lines[i];
        const auto hash = line.find('#');
        const std::string statement = trimmed(line.substr(0, hash), true);
        const std::string comment =
            hash == std::string_view::npos ? std::string() : trimmed(line.substr(hash + 1), true);
        if (statement.empty()) {
            continue;
        }
        if (auto head = readHead(statement)) {
            ParsedScale scale;
            scale.code = std::move(head->code);
            scale.name = std::move(head->name);
            scale.home = std::move(head->home);
            scale.set = set;
            scale.file = std::string(file);
            scale.line = number;
            scale.comment = comment;
            scales.push_back(std::move(scale));
            continue;
        }
        if (scales.empty()) {
            throw ScaleError(std::string(file), number, std::nullopt, "line outside a scale: " + statement);
        }
        ParsedScale& scale = scales.back();
        const auto fail = [&](const std::string& message) {
            return ScaleError(std::string(file), number, scale.code, message);
        };
        const auto space = statement.find(' ');
        const std::string keyword = statement.substr(0, space);
        const std::string_view rest =
            space == std::string::npos ? std::string_view() : std::string_view(statement).substr(space + 1);
        if (keyword == "alias") {
            const std::string quoted = trimmed(rest, true);
            if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"' ||
                quoted.find('"', 1) != quoted.size() - 1) {
                throw fail("alias needs a quoted name");
            }
            scale.aliases.push_back(quoted.substr(1, quoted.size() - 2));
        } else if (keyword == "from" || keyword == "up" || keyword == "down") {
            auto& slot = keyword == "from" ? scale.from : keyword == "up" ? scale.up : scale.down;
            if (slot) {
                throw fail("unexpected or repeated '" + keyword + "'");
            }
            slot = splitAtWhiteSpace(rest);
            if (keyword == "up") {
                scale.upComment = comment;
            } else if (keyword == "down") {
                scale.downComment = comment;
            }
        } else {
            throw fail("unexpected or repeated '" + keyword + "'");
        }
    }
    return scales;
}

// ---------------------------------------------------------------------------------------
// Building

namespace {

constexpr std::size_t maxNameBytes = 24;

struct SlotTables {
    std::array<std::optional<double>, 24> exact;
    std::array<std::optional<std::int64_t>, 24> offsets;
};

std::uint32_t buildForm(const std::string& form, const std::vector<std::string>& values,
                        double reference, SlotTables& tables,
                        const std::function<ScaleError(const std::string&)>& fail) {
    std::uint32_t mask = 0;
    for (const auto& v : values) {
        double cents = 0;
        try {
            cents = parseCents(v);
        } catch (const ScaleValueError& e) {
            throw fail(form + ": bad value '" + v + "' (" + e.message() + ")");
        }
        double m = std::fmod(cents - reference, 1200.0);
        if (m < 0) {
            m += 1200.0;
        }
        if (m == 0) {
            m = 0; // no negative zero
        }
        if (m > 1199.9999) {
            m = 0;
        }
        const double k = m / 50.0;
        if (std::fabs(k - std::floor(k) - 0.5) < 2e-8) {
            throw fail(form + ": value " + v + " (" + decimalText(m, 4) + " c) is on a grid midpoint");
        }
        const double w = std::floor(k + 0.5);
        const double j = m - 50.0 * w;
        const double aj = std::fabs(j);
        if (std::fabs(aj - std::floor(aj) - 0.5) < 0.001) {
            throw fail(form + ": value " + v + " is " + decimalText(m, 4) + " c, its offset " +
                       decimalText(j, 4, true) + " c from the grid " +
                       "is within 0.001 c of a whole-cent rounding tie");
        }
        const auto o = static_cast<std::int64_t>(std::round(j));
        const auto slot = static_cast<std::size_t>(static_cast<std::int64_t>(w) % 24);
        if (tables.exact[slot] && std::fabs(*tables.exact[slot] - m) > 0.05) {
            throw fail("slot " + std::to_string(slot) + " has exact pitches " +
                       decimalText(*tables.exact[slot], 2) + " and " + decimalText(m, 2) + " c (" +
                       form + " value " + v + ")");
        }
        if (tables.offsets[slot] && *tables.offsets[slot] != o) {
            throw fail("slot " + std::to_string(slot) + ": both forms give different whole-cent offsets " +
                       signedText(*tables.offsets[slot]) + " and " + signedText(o));
        }
        if (!tables.exact[slot]) {
            tables.exact[slot] = m;
        }
        tables.offsets[slot] = o;
        mask |= std::uint32_t{1} << slot;
    }
    const int n = std::popcount(mask);
    if (n < 5 || n > 12) {
        throw fail(form + ": " + std::to_string(n) + " degrees (need 5..12)");
    }
    if ((mask & 1U) == 0) {
        throw fail(form + ": slot 0 (the tonic) missing");
    }
    return mask;
}

} // namespace

Scale::Scale(const ParsedScale& parsed, std::int64_t index_) {
    const auto fail = [&](const std::string& message) {
        return ScaleError(parsed.file, parsed.line, parsed.code, message);
    };
    const auto codeLength = text::characterCount(parsed.code);
    if (codeLength < 1 || codeLength > 5) {
        throw fail("code '" + parsed.code + "' longer than 5 characters");
    }
    const auto checkName = [&](const char* field, const std::string& value) {
        if (value.empty() || value.size() > maxNameBytes) {
            throw fail(std::string(field) + " '" + value + "' empty or longer than " +
                       std::to_string(maxNameBytes) + " UTF-8 bytes");
        }
    };
    checkName("name", parsed.name);
    for (const auto& alias : parsed.aliases) {
        checkName("alias", alias);
    }
    if (!parsed.up) {
        throw fail("no 'up' line");
    }
    try {
        homePitchClass = parseHomeNote(parsed.home);
    } catch (const ScaleValueError& e) {
        throw fail(e.message());
    }
    double reference = 0;
    if (parsed.from) {
        if (parsed.from->size() != 1) {
            throw fail("'from' takes one value");
        }
        try {
            reference = parseCents(parsed.from->front());
        } catch (const ScaleValueError& e) {
            throw fail(e.message());
        }
    }
    SlotTables tables;
    up = buildForm("up", *parsed.up, reference, tables, fail);
    down = parsed.down ? buildForm("down", *parsed.down, reference, tables, fail) : up;
    for (std::size_t slot = 0; slot < 24; ++slot) {
        exactCents[slot] = tables.exact[slot].value_or(0.0);
        offsets[slot] = static_cast<std::int8_t>(tables.offsets[slot].value_or(0));
    }
    index = index_;
    code = parsed.code;
    name = parsed.name;
    aliases = parsed.aliases;
    set = parsed.set;
    comment = parsed.comment;
    upComment = parsed.upComment;
    downComment = parsed.downComment;
}

std::optional<double> Scale::cents(std::int64_t slot) const {
    if (slot < 0 || slot > 23 || ((allSlots() >> slot) & 1U) == 0) {
        return std::nullopt;
    }
    return exactCents[static_cast<std::size_t>(slot)];
}

std::optional<std::int64_t> Scale::offset(std::int64_t slot) const {
    if (slot < 0 || slot > 23 || ((allSlots() >> slot) & 1U) == 0) {
        return std::nullopt;
    }
    return offsets[static_cast<std::size_t>(slot)];
}

std::size_t hashValue(const Scale& scale) {
    std::size_t seed = 0;
    const auto mix = [&seed](std::size_t value) {
        seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    };
    mix(std::hash<std::int64_t>{}(scale.index));
    mix(std::hash<std::string>{}(scale.code));
    mix(std::hash<std::string>{}(scale.name));
    mix(scale.aliases.size());
    for (const auto& alias : scale.aliases) {
        mix(std::hash<std::string>{}(alias));
    }
    mix(static_cast<std::size_t>(scale.set));
    mix(std::hash<std::int64_t>{}(scale.homePitchClass));
    mix(scale.up);
    mix(scale.down);
    for (double cents : scale.exactCents) {
        mix(std::hash<double>{}(cents));
    }
    for (auto offset : scale.offsets) {
        mix(static_cast<std::size_t>(offset + 128));
    }
    mix(std::hash<std::string>{}(scale.comment));
    mix(std::hash<std::string>{}(scale.upComment));
    mix(std::hash<std::string>{}(scale.downComment));
    return seed;
}

} // namespace ondrel::sketch
