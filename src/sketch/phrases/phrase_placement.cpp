#include "sketch/phrases/phrase_placement.hpp"
#include "sketch/text/joined.hpp"

#include "sketch/values/bar_range_text.hpp"
#include "sketch/phrases/phrase_edits.hpp"
#include "sketch/model/phrase_labels.hpp"

#include <algorithm>
#include <limits>
#include <variant>

namespace ondrel::sketch {

namespace {

bool isMusicEvent(const Event& e) {
    const auto& kind = e.kind().value;
    return !std::holds_alternative<EventKind::Clef>(kind) && !std::holds_alternative<EventKind::Rest>(kind) &&
           !std::holds_alternative<EventKind::Spacer>(kind);
}


} // namespace

bool holdsMusic(const Bar& bar) {
    if (std::any_of(bar.events.begin(), bar.events.end(), isMusicEvent)) return true;
    return std::any_of(bar.voices.begin(), bar.voices.end(), [](const BarVoice& voice) {
        return std::any_of(voice.events.begin(), voice.events.end(), isMusicEvent);
    });
}

std::string PhrasePlacement::barListText(const std::vector<std::int64_t>& bars) {
    if (bars.empty()) return "no bars";
    if (bars.size() == 1) return "bar " + std::to_string(bars.front());
    std::string out = "bars ";
    for (std::size_t i = 0; i + 1 < bars.size(); ++i) out += (i > 0 ? ", " : "") + std::to_string(bars[i]);
    return out + " and " + std::to_string(bars.back());
}

std::string shortPlacementProblem(const std::string& sentence) {
    static const std::vector<std::pair<std::string, std::string>> rules = {
        {"already use a phrase", "already a use"},   {"free-time bar", "free-time bar"},
        {"holds a clef", "holds a clef"},           {"stays inside one repeat", "crosses a section start"},
        {"not in the song", "not in the song"},
    };
    for (const auto& [text, form] : rules)
        if (sentence.find(text) != std::string::npos) return form;
    return "cannot go here";
}

std::string PhrasePlacement::question() const {
    return "Use " + phrase + " on " + barRangeText(bars.lowerBound, bars.upperBound) + "?";
}

std::string PhrasePlacement::warning() const {
    if (occupied.empty()) return "";
    std::string text = "It replaces what is in " + barListText(occupied) + ".";
    if (!cutUses.empty()) {
        std::vector<std::string> uses;
        for (const CutUse& cut : cutUses)
            uses.push_back(cut.phrase + " (" + barRangeText(cut.bars.lowerBound, cut.bars.upperBound) + ")");
        text += " It cuts into a use of " + text::joinedAfterText(uses, ", ") + ", which is written out as ordinary bars.";
    }
    return text;
}

PhrasePlacement phrasePlacement(const Song& song, const std::string& phrase, std::int64_t track, std::int64_t start) {
    PhrasePlacement placement{phrase, track, BarRange{start, start}, {}, {}, {}, {}};
    auto refuse = [&](std::string problem, std::string shortProblem) {
        placement.problem = std::move(problem);
        placement.shortProblem = std::move(shortProblem);
        return placement;
    };
    if (track < 0 || static_cast<std::uint64_t>(track) >= song.tracks.size())
        return refuse("Those bars are not in the song.", "not in the song");
    const std::optional<Phrase> found = song.phrase(phrase);
    if (!found) return refuse("There is no phrase " + phrase + ".", "no such phrase");
    const Track& t = song.tracks[static_cast<std::size_t>(track)];
    const auto n = static_cast<std::int64_t>(found->bars.size());
    const auto count = static_cast<std::int64_t>(t.bars.size());
    std::int64_t last = 0;
    if (__builtin_add_overflow(start, n - 1, &last)) last = std::numeric_limits<std::int64_t>::max();
    placement.bars = BarRange{start, last};
    if (found->kind != t.kind)
        return refuse(phrase + " is a " + rawValue(found->kind) + " phrase; this is a " + rawValue(t.kind) + " track.",
                      "for a " + rawValue(found->kind) + " track");
    if (start < 1 || start > count)
        return refuse("Bar " + std::to_string(start) + " is not in the song.", "not in the song");
    if (last > count) {
        const std::int64_t remain = count - start + 1;
        const std::string rest = remain == 1 ? "only 1 bar remains" : "only " + std::to_string(remain) + " bars remain";
        return refuse(phrase + " has " + std::to_string(n) + " bars but " + rest + " from bar " + std::to_string(start) +
                          "; it would run past the end of the song.",
                      "would run past the end");
    }
    std::vector<BarRange> written;
    skeletonBarRanges(song.form.skeleton, written);
    const bool oneRange = std::any_of(written.begin(), written.end(), [&](const BarRange& r) {
        return r.lowerBound <= start && r.upperBound >= start && r.upperBound >= last;
    });
    if (!oneRange || song.form.sectionIndex(start) != song.form.sectionIndex(last))
        return refuse(phrase + " would cross a repeat, ending or section start (" + barRangeText(start, last) +
                          "); start it earlier, inside one.",
                      "crosses a section start");
    for (std::int64_t i = 1; i <= n; ++i) {
        const std::int64_t bar = start + i - 1;
        const Bar& trackBar = t.bars[static_cast<std::size_t>(bar - 1)];
        if (trackBar.verbatim && !song.form.cadenzas.contains(bar))
            return refuse("Bar " + std::to_string(bar) + " is kept as written, so a phrase cannot replace it; edit the bar as text.",
                          "kept bar");
        const Fraction phraseLength = found->bars[static_cast<std::size_t>(i - 1)].filledLength();
        const std::optional<Fraction> barLength = song.form.barLength(bar);
        if (!barLength || !(*barLength == phraseLength))
            return refuse("Bar " + std::to_string(i) + " of " + phrase + " lasts " + phraseLength.text() + " but bar " +
                              std::to_string(bar) + " lasts " + (barLength ? barLength->text() : "nothing") +
                              "; the meters differ.",
                          "meters differ");
    }
    if (auto problem = phraseBarProblem(song, track, start, last, true))
        return refuse(*problem, shortPlacementProblem(*problem));

    for (const PhraseIndex::ItemRange& range : t.itemRanges()) {
        if (range.bars.lowerBound > last || range.bars.upperBound < start) continue;
        const std::vector<std::string> names = sharedPhraseNames(range.item);
        if (!names.empty()) placement.cutUses.push_back({text::joinedAfterText(names, ", "), range.bars});
    }
    for (std::int64_t bar = start; bar <= last; ++bar)
        if (holdsMusic(t.bars[static_cast<std::size_t>(bar - 1)])) placement.occupied.push_back(bar);
    return placement;
}

} // namespace ondrel::sketch
