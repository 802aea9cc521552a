#include "sketch/writer/web_rows.hpp"

#include "sketch/chords/grid_layout.hpp"
#include "sketch/text/unicode_text.hpp"

namespace ondrel::sketch {

namespace {

constexpr std::int64_t webBarsPerRow = 4;

// The end of a double-quoted string starting at `at`; an open string runs to the end.
std::size_t stringEnd(std::string_view text, std::size_t at) {
    std::size_t i = at + 1;
    while (i < text.size()) {
        if (text[i] == '\\') {
            i += 2;
            continue;
        }
        if (text[i] == '"') {
            return i + 1;
        }
        ++i;
    }
    return text.size();
}

// The end of a comment starting at `at` (a "%"): a block comment takes its "%}",
// a line comment stops before the line feed.
std::size_t commentEnd(std::string_view text, std::size_t at) {
    if (at + 1 < text.size() && text[at + 1] == '{') {
        const auto close = text.find("%}", at + 2);
        return close == std::string_view::npos ? text.size() : close + 2;
    }
    const auto lineFeed = text.find('\n', at);
    return lineFeed == std::string_view::npos ? text.size() : lineFeed;
}

bool letterAt(std::string_view text, std::size_t at) {
    return at < text.size() && sketch::text::isLetter(sketch::text::decodeScalar(text, at).scalar);
}

std::size_t scalarLengthAt(std::string_view text, std::size_t at) {
    return std::max<std::size_t>(sketch::text::decodeScalar(text, at).length, 1);
}

// The scalar that ends right before `at`, or 0 at the start.
char32_t scalarBefore(std::string_view text, std::size_t at) {
    if (at == 0) {
        return 0;
    }
    std::size_t start = at - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80 && at - start < 4) {
        --start;
    }
    return sketch::text::decodeScalar(text, start).scalar;
}

std::size_t skipBlanks(std::string_view text, std::size_t at, bool lineFeeds) {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || (lineFeeds && text[at] == '\n'))) {
        ++at;
    }
    return at;
}

void dropTrailingBlanks(std::string& out) {
    while (!out.empty() && (out.back() == ' ' || out.back() == '\t')) {
        out.pop_back();
    }
}

// The end of a setting's value: a nested () {} group or a word, stopping before
// blanks at the outer level or the block's closing brace.
std::size_t valueEnd(std::string_view text, std::size_t at) {
    std::int64_t depth = 0;
    std::size_t i = at;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '"') {
            i = stringEnd(text, i);
            continue;
        }
        if (c == '(' || c == '{') {
            ++depth;
        } else if (c == ')') {
            --depth;
        } else if (c == '}') {
            if (depth <= 0) {
                break;
            }
            --depth;
        } else if (depth <= 0 && (c == ' ' || c == '\t' || c == '\n')) {
            break;
        }
        ++i;
    }
    return i;
}

bool isLayoutSetting(std::string_view word) {
    return word.starts_with("ragged-") || paperLayoutSettings().contains(word);
}

} // namespace

WebRows::WebRows(const Form& form) {
    for (const auto& row : GridLayout::rows(form, webBarsPerRow)) {
        starts.push_back(row.bars.front());
    }
}

std::set<std::int64_t> WebRows::breakBars() const {
    std::set<std::int64_t> bars;
    for (std::size_t i = 1; i < starts.size(); ++i) {
        bars.insert(starts[i] - 1);
    }
    return bars;
}

const std::set<std::string, std::less<>>& paperLayoutSettings() {
    static const std::set<std::string, std::less<>> settings{
        "systems-per-page", "max-systems-per-page", "min-systems-per-page", "system-count",
        "page-count",       "page-breaking",        "line-width"};
    return settings;
}

const std::set<std::string, std::less<>>& breakCommands() {
    static const std::set<std::string, std::less<>> commands{"break",       "noBreak",    "pageBreak", "noPageBreak",
                                                             "allowPageTurn", "noPageTurn", "pageTurn"};
    return commands;
}

std::string strippingPageLayout(std::string_view paperBlock) {
    const std::string_view text = paperBlock;
    if (!text.starts_with("\\paper")) {
        return std::string(text);
    }
    std::string out;
    out.reserve(text.size());
    std::int64_t depth = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '"' || c == '%') {
            const std::size_t end = c == '"' ? stringEnd(text, i) : commentEnd(text, i);
            out.append(text.substr(i, end - i));
            i = end;
            continue;
        }
        if (c == '{' || c == '}') {
            depth += c == '{' ? 1 : -1;
            out += c;
            ++i;
            continue;
        }
        if (depth == 1 && letterAt(text, i)) {
            const char32_t before = scalarBefore(text, i);
            const bool startsWord =
                before == 0 || !(sketch::text::isLetter(before) || before == '-' || before == '\\' || before == '.');
            if (startsWord) {
                std::size_t end = i;
                while (end < text.size() && (text[end] == '-' || letterAt(text, end))) {
                    end += text[end] == '-' ? 1 : scalarLengthAt(text, end);
                }
                const std::string_view word = text.substr(i, end - i);
                const std::size_t equals = skipBlanks(text, end, true);
                if (isLayoutSetting(word) && equals < text.size() && text[equals] == '=') {
                    const std::size_t valueStop = valueEnd(text, skipBlanks(text, equals + 1, true));
                    dropTrailingBlanks(out);
                    const std::size_t after = skipBlanks(text, valueStop, false);
                    if ((out.empty() || out.back() == '\n') && after < text.size() && text[after] == '\n') {
                        i = after + 1; // the setting had its own line: the line goes with it
                    } else {
                        i = valueStop;
                    }
                    continue;
                }
                out.append(word);
                i = end;
                continue;
            }
        }
        const std::size_t length = scalarLengthAt(text, i);
        out.append(text.substr(i, length));
        i += length;
    }
    return out;
}

std::string strippingBreaks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '"' || c == '%') {
            const std::size_t end = c == '"' ? stringEnd(text, i) : commentEnd(text, i);
            out.append(text.substr(i, end - i));
            i = end;
            continue;
        }
        if (c == '\\') {
            std::size_t end = i + 1;
            while (letterAt(text, end)) {
                end += scalarLengthAt(text, end);
            }
            if (breakCommands().contains(text.substr(i + 1, end - i - 1))) {
                if (!out.empty() && (out.back() == ' ' || out.back() == '\t')) {
                    dropTrailingBlanks(out);
                    i = end;
                } else {
                    i = skipBlanks(text, end, false);
                }
                continue;
            }
            out.append(text.substr(i, end - i));
            i = end;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

} // namespace ondrel::sketch
