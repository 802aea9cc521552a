#include "sketch/writer/header_lines.hpp"

#include "sketch/model/event_editorial.hpp"
#include "sketch/model/key.hpp"
#include "sketch/text/integer_math.hpp"
#include "sketch/writer/vd_text.hpp"
#include "sketch/writer/web_rows.hpp"

#include <array>

namespace ondrel::sketch {

const std::string& sketchLeadingComment() {
    static const std::string comment =
        "% Ondrel sketch: ViruDaza that Ondrel reads and writes (rules: ondrel.app/sketch-format).";
    return comment;
}

std::string pitchClassName(std::int64_t slot) {
    static const std::array<const char*, 24> names{"c",   "cqs", "cs",  "dqf", "d",  "dqs", "ds",  "eqf",
                                                   "e",   "fqf", "f",   "fqs", "fs", "gqf", "g",   "gqs",
                                                   "gs",  "aqf", "a",   "aqs", "bf", "bqf", "b",   "cqf"};
    return names[static_cast<std::size_t>(floorMod(slot, std::int64_t{24}))];
}

bool usesRavorKey(const Song& song) {
    for (const auto& section : song.form.sections) {
        if (!section.key) {
            continue;
        }
        if (const auto mode = fromRawValue<KeyMode>(section.key->mode); mode && isRavor(*mode)) {
            return true;
        }
    }
    return false;
}

bool hasQuarterToneKeyTonic(const Song& song) {
    for (const auto& section : song.form.sections) {
        if (section.key && floorMod(section.key->tonic, std::int64_t{2}) == 1) {
            return true;
        }
    }
    return false;
}

std::vector<std::string> versionLines(const Song& song) {
    std::vector<std::string> lines{"\\version \"2.24.0\""};
    if (usesRavorKey(song)) {
        lines.emplace_back("\\include \"arabic.vd\"");
        lines.emplace_back("\\language \"english\"  % after arabic.vd, which switches to italiano");
    } else {
        lines.emplace_back("\\language \"english\"");
    }
    return lines;
}

std::vector<std::string> headerLines(const Song& song) {
    std::vector<std::string> lines{sketchLeadingComment()};
    for (auto& line : versionLines(song)) {
        lines.push_back(std::move(line));
    }
    const auto& header = song.header;
    if (header.title || !header.extras.empty()) {
        lines.emplace_back();
        lines.emplace_back("\\header {");
        if (header.title) {
            lines.push_back("  title = \"" + escapeVdString(*header.title) + "\"");
        }
        for (const auto& extra : header.extras) {
            lines.push_back("  " + extra.name + " = " + extra.value);
        }
        lines.emplace_back("}");
    }
    return lines;
}

void appendKeptBlocks(const Song& song, KeptBlock::Anchor anchor, bool web, std::vector<std::string>& lines) {
    for (const auto& block : song.keptBlocks) {
        if (block.anchor != anchor) {
            continue;
        }
        for (auto& line : splitLines(web ? strippingPageLayout(block.text) : block.text)) {
            lines.push_back(std::move(line));
        }
        lines.emplace_back();
    }
}

std::string joinLines(const std::vector<std::string>& lines) {
    std::string text;
    // Room for every line, its line break and a final one that callers often add.
    std::size_t size = lines.size();
    for (const auto& line : lines) size += line.size();
    text.reserve(size);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i) {
            text += '\n';
        }
        text += lines[i];
    }
    return text;
}

} // namespace ondrel::sketch
