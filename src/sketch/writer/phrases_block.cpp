#include "sketch/writer/phrases_block.hpp"

#include "sketch/writer/bar_writer.hpp"
#include "sketch/writer/skeleton_layout.hpp"
#include "sketch/writer/track_music.hpp"

namespace ondrel::sketch {

std::vector<std::string> phrasesBlock(const Song& song) {
    if (song.phrases.empty()) {
        return {};
    }
    std::vector<std::string> lines{"% PHRASES: whole bars, used by name in the tracks."};
    for (std::size_t i = 0; i < song.phrases.size(); ++i) {
        if (i > 0) {
            lines.emplace_back();
        }
        const auto& phrase = song.phrases[i];
        for (auto& line : phraseLines(phrase.name, phrase.kind, phrase.bars, song)) {
            lines.push_back(std::move(line));
        }
    }
    return lines;
}

std::vector<std::string> phraseBarLines(std::int64_t first, std::int64_t last, const std::vector<Bar>& bars) {
    std::vector<std::string> strings;
    for (auto number = first; number <= last; ++number) {
        if (number < 1 || number > static_cast<std::int64_t>(bars.size())) {
            continue;
        }
        const auto written = writeBar(bars[static_cast<std::size_t>(number - 1)], false, true, false, true, {}, {});
        if (written.leadingClef) {
            strings.push_back(*written.leadingClef);
        }
        strings.push_back(written.text);
    }
    return strings;
}

std::vector<std::string> phraseLines(const std::string& name, Track::Kind kind, const std::vector<Bar>& bars,
                                     const Song&) {
    std::vector<std::string> lines{name + " = " + musicOpener(kind)};
    const auto count = static_cast<std::int64_t>(bars.size());
    std::set<std::int64_t> ownLine;
    for (std::int64_t n = 1; n <= count; ++n) {
        if (bars[static_cast<std::size_t>(n - 1)].isVerbatim()) {
            ownLine.insert(n);
        }
    }
    SkeletonLayout layout;
    layout.skeleton = mergeBarRanges({SkeletonItem::bars(1, count)});
    layout.maxBarsPerLine = 4;
    layout.renderBars = [&bars](const BarRange& range) { return phraseBarLines(range.lowerBound, range.upperBound, bars); };
    layout.renderRun = [](const BarRange&) { return std::string(); };
    layout.ownLine = ownLine;
    layout.sectionStarts = {1};
    for (auto& line : layout.render(1)) {
        lines.push_back(std::move(line));
    }
    lines.emplace_back("}");
    return lines;
}

} // namespace ondrel::sketch
