#include "sketch/writer/staff_names.hpp"

#include "sketch/model/track_group.hpp"
#include "sketch/text/unicode_text.hpp"
#include "sketch/writer/engraving_remarks.hpp"
#include "sketch/writer/layout_block.hpp"
#include "sketch/values/vd_text.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace ondrel::sketch {

namespace {

double indentFor(std::vector<std::size_t> lengths, const std::vector<TrackGroup>& groups) {
    for (const auto& group : groups) {
        if (group.name) {
            lengths.push_back(text::characterCount(*group.name));
        }
    }
    double base = 6.8;
    if (!lengths.empty()) {
        const auto longest = std::max<std::size_t>(*std::max_element(lengths.begin(), lengths.end()), 3);
        base = static_cast<double>(longest) * 1.6 + 2;
    }
    const double value = static_cast<double>(groupNestingDepth(groups)) * 2.5 + base;
    return std::round(value * 10) / 10;
}

bool isLayoutWordEnd(std::string_view text, std::size_t at) {
    if (at >= text.size()) {
        return true;
    }
    const char c = text[at];
    return !((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'));
}

} // namespace

std::optional<std::string> instrumentNameSetting(const Track& track, int nameMode) {
    if (nameMode == 3) {
        return std::nullopt;
    }
    if (nameMode == 1) {
        const auto name = escapeVdString(track.shortName());
        return "instrumentName = \"" + name + "\" shortInstrumentName = \"" + name + "\"";
    }
    return "instrumentName = \"" + escapeVdString(track.displayName()) + "\"";
}

NameIndents nameIndents(int nameMode, const std::vector<Track>& tracks, const std::vector<TrackGroup>& groups) {
    std::vector<std::size_t> lengths;
    if (nameMode == 0 || nameMode == 1) {
        for (const auto& track : tracks) {
            lengths.push_back(text::characterCount(track.shortName()));
        }
        const double value = indentFor(lengths, groups);
        return {value, value};
    }
    if (nameMode == 2) {
        for (const auto& track : tracks) {
            if (track.kind == Track::Kind::notes || track.kind == Track::Kind::drums) {
                lengths.push_back(text::characterCount(track.displayName()));
            }
        }
        return {indentFor(lengths, groups), 0};
    }
    return {0, 0};
}

double nameIndent(const Song& song, bool fullNames) {
    std::vector<std::size_t> lengths;
    for (const auto& track : song.tracks) {
        lengths.push_back(text::characterCount(fullNames ? track.displayName() : track.shortName()));
    }
    return indentFor(lengths, song.groups);
}

std::vector<std::string> staffSizeLines(const Song& song, int nameMode, bool web, int staffSize) {
    const auto indents = nameIndents(nameMode, song.tracks, song.groups);
    std::vector<std::string> lines;
    std::set<std::string> skipping;
    if (web) {
        lines.push_back("#(set-global-staff-size " + std::to_string(staffSize) + ")");
    } else {
        for (const std::string name : {"indent", "short-indent"}) {
            if (std::any_of(song.keptBlocks.begin(), song.keptBlocks.end(),
                            [&](const KeptBlock& block) { return block.setsPaperVariable(name); })) {
                skipping.insert(name);
            }
        }
    }
    for (auto& line : paperBlock(indents.indent, indents.shortIndent, web, skipping)) {
        lines.push_back(std::move(line));
    }
    return lines;
}

std::string addingProportionalNotation(std::string_view text) {
    std::string block;
    for (const auto& line : proportionalNotationLines()) {
        block += "    " + line + "\n";
    }
    std::vector<std::size_t> open;
    std::vector<bool> openIsLayout;
    std::set<std::size_t> layoutBraces;
    std::optional<std::size_t> lastLayoutClose;
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        const char c = text[i];
        if (c == '"') {
            ++i;
            while (i < n && text[i] != '"') {
                i += text[i] == '\\' ? 2 : 1;
            }
            ++i;
        } else if (c == '#' && i + 1 < n && text[i + 1] == '\\') {
            i += 3;
        } else if (c == '%' && i + 1 < n && text[i + 1] == '{') {
            const auto end = text.find("%}", i + 2);
            i = end == std::string_view::npos ? n : end + 2;
        } else if (c == '%') {
            const auto end = text.find('\n', i);
            i = end == std::string_view::npos ? n : end;
        } else if (c == '\\' && text.substr(i + 1, 6) == "layout" && isLayoutWordEnd(text, i + 7)) {
            std::size_t j = i + 7;
            while (j < n && (text[j] == ' ' || text[j] == '\t' || text[j] == '\r' || text[j] == '\n')) {
                ++j;
            }
            if (j < n && text[j] == '{') {
                layoutBraces.insert(j);
            }
            i += 7;
        } else if (c == '{') {
            open.push_back(i);
            ++i;
        } else if (c == '}') {
            if (!open.empty()) {
                if (layoutBraces.contains(open.back())) {
                    lastLayoutClose = std::max(lastLayoutClose.value_or(0), i);
                }
                open.pop_back();
            }
            ++i;
        } else {
            ++i;
        }
    }
    std::string result(text);
    if (lastLayoutClose) {
        result.insert(*lastLayoutClose, "\n" + block + "  ");
        return result;
    }
    std::size_t at = 0;
    if (!text.empty()) {
        const auto boundaries = text::characterBoundaries(text);
        at = boundaries.size() >= 2 ? boundaries[boundaries.size() - 2] : 0;
    }
    result.insert(at, "  \\layout {\n" + block + "  }\n");
    return result;
}

std::vector<std::string> paperBlock(std::optional<double> indent, std::optional<double> shortIndent, bool letterPage,
                                    const std::set<std::string>& skipping) {
    std::vector<std::string> lines{"\\paper {"};
    if (indent && !skipping.contains("indent")) {
        lines.push_back("  indent = " + millimetreText(*indent) + "\\mm");
    }
    if (!skipping.contains("short-indent") && (shortIndent || indent)) {
        lines.push_back("  short-indent = " + millimetreText(shortIndent ? *shortIndent : *indent) + "\\mm");
    }
    if (letterPage) {
        lines.push_back("  paper-width = " + millimetreText(EngravingSettings::letterWidth) + "\\mm");
        lines.push_back("  paper-height = " + millimetreText(EngravingSettings::letterHeight) + "\\mm");
        for (const char* side : {"top", "bottom", "left", "right"}) {
            lines.push_back(std::string("  ") + side + "-margin = 15\\mm");
        }
        for (const char* line : {
                 "ragged-bottom = ##f",
                 "ragged-last-bottom = ##t",
                 "print-page-number = ##t",
                 "print-first-page-number = ##t",
                 "first-page-number = 1",
                 "oddHeaderMarkup = ##f",
                 "evenHeaderMarkup = ##f",
                 "oddFooterMarkup = \\markup { \\fill-line { \\fromproperty #'page:page-number-string } }",
                 "evenFooterMarkup = \\markup { \\fill-line { \\fromproperty #'page:page-number-string } }",
                 "bookTitleMarkup = ##f",
                 "scoreTitleMarkup = ##f",
             }) {
            lines.push_back(std::string("  ") + line);
        }
    }
    if (lines.size() == 1) {
        return {};
    }
    lines.emplace_back("}");
    return lines;
}

std::string millimetreText(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, result.ptr);
    if (text.find_first_of(".eEn") == std::string::npos) {
        text += ".0";
    }
    return text;
}

} // namespace ondrel::sketch
