#include "sketch/quantise/remark_entries.hpp"

#include "sketch/model/song.hpp"

#include <algorithm>

namespace ondrel::sketch {

namespace {

// Lists the remarks of timed events from an onset; untimed events take no time
// and are never listed.
void collectRemarks(const std::vector<Event>& events, Fraction onset, std::int64_t voice, const RemarkEntry& base,
             std::vector<RemarkEntry>& into) {
    for (const auto& event : events) {
        if (!event.duration) {
            continue;
        }
        if (event.remark) {
            RemarkEntry entry = base;
            entry.onset = onset;
            entry.voice = voice;
            entry.remark = *event.remark;
            into.push_back(std::move(entry));
        }
        onset = onset + event.length();
    }
}

} // namespace

std::vector<RemarkEntry> remarkEntries(const Song& song) {
    std::vector<RemarkEntry> entries;
    for (const auto& track : song.tracks) {
        std::vector<const Bar*> bars;
        for (const auto& bar : track.bars) {
            bars.push_back(&bar);
        }
        std::stable_sort(bars.begin(), bars.end(), [](const Bar* a, const Bar* b) { return a->number < b->number; });
        const std::string trackName = track.displayName();
        const auto remarked = [](const SharedVector<Event>& events) {
            return std::any_of(events.begin(), events.end(),
                               [](const Event& event) { return event.duration && event.remark; });
        };
        for (const Bar* bar : bars) {
            // Most bars hold no remark: they are passed over without placing their events.
            if (!remarked(bar->events) &&
                std::none_of(bar->voices.begin(), bar->voices.end(),
                             [&](const BarVoice& voice) { return remarked(voice.events); })) {
                continue;
            }
            RemarkEntry base{track.variableName, trackName, bar->number, Fraction(), 0, Remark{}};
            std::vector<RemarkEntry> inBar;
            collectRemarks(bar->events, Fraction(), 0, base, inBar);
            for (std::size_t v = 0; v < bar->voices.size(); ++v) {
                collectRemarks(bar->voices[v].events, bar->voices[v].onset, static_cast<std::int64_t>(v) + 1, base, inBar);
            }
            std::stable_sort(inBar.begin(), inBar.end(), [](const RemarkEntry& a, const RemarkEntry& b) {
                return a.onset != b.onset ? a.onset < b.onset : a.voice < b.voice;
            });
            entries.insert(entries.end(), inBar.begin(), inBar.end());
        }
    }
    return entries;
}

std::map<std::string, std::int64_t> remarkCounts(const Song& song) {
    std::map<std::string, std::int64_t> counts;
    for (const RemarkEntry& entry : remarkEntries(song)) ++counts[entry.track + '\x01' + entry.remark.text];
    return counts;
}

std::int64_t removedRemarkCount(const Song& before, const Song& after) {
    const auto later = remarkCounts(after);
    std::int64_t removed = 0;
    for (const auto& [key, count] : remarkCounts(before)) {
        const auto found = later.find(key);
        const std::int64_t left = found == later.end() ? 0 : found->second;
        if (count > left) removed += count - left;
    }
    return removed;
}

} // namespace ondrel::sketch
