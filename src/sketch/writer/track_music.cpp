#include "sketch/writer/track_music.hpp"

#include "sketch/text/joined.hpp"

#include "sketch/model/song.hpp"
#include "sketch/writer/bar_lookup.hpp"
#include "sketch/writer/bar_writer.hpp"
#include "sketch/model/direction_overrides.hpp"
#include "sketch/writer/layout_block.hpp"
#include "sketch/writer/skeleton_layout.hpp"
#include "sketch/writer/style_commands.hpp"
#include "sketch/writer/track_settings_line.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <variant>

namespace ondrel::sketch {

namespace {

bool isSounding(const Event& event) {
    const auto& kind = event.kind().value;
    return std::holds_alternative<EventKind::Note>(kind) || std::holds_alternative<EventKind::NoteChord>(kind) ||
           std::holds_alternative<EventKind::ChordSymbol>(kind);
}

std::string reference(const PhraseUse& use) {
    std::string text;
    if (use.transposition) {
        text = "\\transpose " + use.transposition->from + " " + use.transposition->to + " ";
    }
    return text + "\\" + use.phrase;
}

std::string withoutLineFeeds(std::string text) {
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

// Entries keyed by event address, regrouped by the number of the bar they
// address; addresses outside the track's bars are dropped.
template <typename Value>
std::map<std::int64_t, std::map<std::int64_t, Value>> byBarNumber(const std::map<EventAddress, Value>& entries,
                                                                  const Track& track) {
    std::map<std::int64_t, std::map<std::int64_t, Value>> grouped;
    for (const auto& [address, value] : entries) {
        if (address.bar < 0 || address.bar >= static_cast<std::int64_t>(track.bars.size())) {
            continue;
        }
        grouped[track.bars[static_cast<std::size_t>(address.bar)].number][address.event] = value;
    }
    return grouped;
}

class TrackMusicWriter {
public:
    TrackMusicWriter(const Track& track, const Song& song, bool expandPhrases, bool writeClefs, bool withRemarks)
        : track_(track), song_(song), expandPhrases_(expandPhrases), writeClefs_(writeClefs),
          withRemarks_(withRemarks) {}

    std::vector<std::string> body(const DirectionMap& voiceDirections) {
        directions_ = byBarNumber(voiceDirections, track_);
        RestatementRecord restatements;
        trackDirectionOverrides(track_, voiceDirections, recordRestatement(restatements));
        extraCommands_ = byBarNumber(restatements, track_);
        if (!expandPhrases_) {
            buildRunTable();
        }

        std::set<std::int64_t> covered;
        for (const auto& [first, entry] : runTable_) {
            for (auto bar = entry.first.lowerBound; bar <= entry.first.upperBound; ++bar) {
                covered.insert(bar);
            }
        }
        std::set<std::int64_t> fixed = covered;
        for (const auto& [bar, entries] : directions_) {
            fixed.insert(bar);
        }

        SkeletonLayout layout;
        layout.skeleton = skeletonStructure(song_.form.skeleton);
        layout.maxBarsPerLine = 4;
        layout.renderBars = [this](const BarRange& range) { return trackBarStrings(range); };
        for (const auto& [first, last] : restBarRuns(track_, song_.form, fixed)) {
            layout.runs.push_back(BarRange{first, last});
        }
        for (const auto& [first, entry] : runTable_) {
            layout.runs.push_back(entry.first);
        }
        std::stable_sort(layout.runs.begin(), layout.runs.end(),
                         [](const BarRange& a, const BarRange& b) { return a.lowerBound < b.lowerBound; });
        layout.renderRun = [this](const BarRange& range) { return runText(range); };
        for (const auto& bar : track_.bars) {
            if (bar.verbatim && !covered.contains(bar.number)) {
                layout.ownLine.insert(bar.number);
            }
        }
        layout.flat = true;
        for (const auto& section : song_.form.sections) {
            layout.sectionStarts.insert(section.bars.lowerBound);
        }
        return layout.render(1);
    }

private:
    std::string initialClefs() const {
        if (track_.bars.empty()) {
            return {};
        }
        std::vector<std::string> clefs;
        for (const auto& event : track_.bars.front().events) {
            if (isSounding(event)) {
                break;
            }
            if (const auto* clef = std::get_if<EventKind::Clef>(&event.kind().value)) {
                clefs.push_back(clefCommand(clef->name));
            }
        }
        return text::joined(clefs, " ");
    }

    void buildRunTable() {
        const std::string clefs = initialClefs();
        for (const auto& range : track_.itemRanges()) {
            const std::string prefix = range.bars.lowerBound == 1 && !clefs.empty() ? clefs + " " : "";
            if (const auto* use = std::get_if<TrackItem::Use>(&range.item.value)) {
                runTable_[range.bars.lowerBound] = {range.bars, prefix + reference(use->use)};
            } else if (const auto* unfold = std::get_if<TrackItem::Unfold>(&range.item.value)) {
                runTable_[range.bars.lowerBound] = {range.bars, prefix + unfoldText(*unfold, range.bars.lowerBound)};
            }
        }
    }

    std::string unfoldText(const TrackItem::Unfold& unfold, std::int64_t first) const {
        std::vector<std::string> added;
        std::int64_t counter = first;
        for (const auto& part : unfold.body) {
            if (const auto* use = std::get_if<UnfoldPart::Use>(&part.value)) {
                added.push_back(reference(use->use));
                counter += use->use.bars;
                continue;
            }
            const auto bars = std::get<UnfoldPart::Literal>(part.value).bars;
            for (auto number = counter; number < counter + bars; ++number) {
                const Bar* bar = barNumbered(track_, number);
                if (bar == nullptr) {
                    continue;
                }
                const WrittenBar written = writeBar(*bar, false, true, false, withRemarks_, {}, {});
                if (written.leadingClef && number != 1) {
                    added.push_back(*written.leadingClef);
                }
                added.push_back(withoutLineFeeds(written.text));
            }
            counter += bars;
        }
        return "\\repeat unfold " + std::to_string(unfold.count) + " { " + text::joined(added, " ") + " }";
    }

    std::vector<std::string> trackBarStrings(const BarRange& range) const {
        static const BarDirections noDirections;
        static const BarExtraCommands noCommands;
        std::vector<std::string> strings;
        for (auto number = range.lowerBound; number <= range.upperBound; ++number) {
            const Bar* bar = barNumbered(track_, number);
            if (bar == nullptr) {
                continue;
            }
            const auto directions = directions_.find(number);
            const auto extras = extraCommands_.find(number);
            WrittenBar written = writeBar(*bar, song_.form.cadenzas.contains(number), writeClefs_, false, withRemarks_,
                                          directions == directions_.end() ? noDirections : directions->second,
                                          extras == extraCommands_.end() ? noCommands : extras->second);
            if (written.leadingClef) {
                strings.push_back(std::move(*written.leadingClef));
            }
            strings.push_back(std::move(written.text));
        }
        return strings;
    }

    std::string runText(const BarRange& range) const {
        if (const auto entry = runTable_.find(range.lowerBound);
            entry != runTable_.end() && entry->second.first == range) {
            return entry->second.second;
        }
        if (const auto section = song_.form.sectionIndex(range.lowerBound)) {
            const Meter& meter = song_.form.sections[*section].meter;
            return restRunText(range.upperBound - range.lowerBound + 1, meter.numerator, meter.denominator,
                               track_.kind == TrackKind::chords) +
                   " |";
        }
        return {};
    }

    const Track& track_;
    const Song& song_;
    bool expandPhrases_;
    bool writeClefs_;
    bool withRemarks_;
    std::map<std::int64_t, BarDirections> directions_;
    std::map<std::int64_t, BarExtraCommands> extraCommands_;
    // By first bar: the bars a phrase use or unfold covers and its text.
    std::map<std::int64_t, std::pair<BarRange, std::string>> runTable_;
};

} // namespace

std::vector<std::string> trackMusicLines(const Track& track, const Song& song, bool withSketchLine, bool expandPhrases,
                                         const std::optional<std::string>& nameOverride, bool writeClefs,
                                         bool withRemarks, bool withVoiceDirections,
                                         const SongDirectionMap* voiceDirections) {
    std::vector<std::string> lines;
    if (withSketchLine && !track.isVoice) {
        if (auto line = sketchLine(track)) {
            lines.push_back(std::move(*line));
        }
    }
    DirectionMap directions;
    if (withVoiceDirections && (track.kind == TrackKind::notes || track.kind == TrackKind::drums)) {
        const auto found = std::find_if(song.tracks.begin(), song.tracks.end(), [&](const Track& candidate) {
            return candidate.variableName == track.variableName;
        });
        if (found != song.tracks.end()) {
            directions = VoiceDirections::directions(found - song.tracks.begin(), song, voiceDirections);
        }
    }
    lines.push_back(nameOverride.value_or(track.variableName) + " = " + musicOpener(track.kind));
    for (auto& line : TrackMusicWriter(track, song, expandPhrases, writeClefs, withRemarks).body(directions)) {
        lines.push_back(std::move(line));
    }
    lines.emplace_back("}");
    return lines;
}

std::optional<std::string> barText(const Song& song, std::int64_t track, std::int64_t bar) {
    if (track < 0 || track >= static_cast<std::int64_t>(song.tracks.size())) {
        return std::nullopt;
    }
    const Bar* found = barNumbered(song.tracks[static_cast<std::size_t>(track)], bar);
    if (found == nullptr) {
        return std::nullopt;
    }
    const WrittenBar written = writeBar(*found, song.form.cadenzas.contains(bar), true, false, true, {}, {});
    return written.leadingClef ? *written.leadingClef + " " + written.text : written.text;
}

std::vector<std::int64_t> sectionBarNumbers(const Song& song) {
    std::set<std::int64_t> numbers;
    for (const auto& section : song.form.sections) {
        for (auto bar = section.bars.lowerBound; bar <= section.bars.upperBound; ++bar) {
            numbers.insert(bar);
        }
    }
    return {numbers.begin(), numbers.end()};
}

std::optional<std::vector<std::string>> barTexts(const Song& song, std::int64_t track) {
    if (track < 0 || track >= static_cast<std::int64_t>(song.tracks.size())) {
        return std::nullopt;
    }
    std::vector<std::string> texts;
    for (std::int64_t bar : sectionBarNumbers(song)) {
        texts.push_back(barText(song, track, bar).value_or(""));
    }
    return texts;
}

std::string musicOpener(TrackKind kind) {
    switch (kind) {
    case TrackKind::notes: return "{";
    case TrackKind::chords: return "\\chordmode {";
    case TrackKind::drums: return "\\drummode {";
    case TrackKind::figures: return "\\figuremode {";
    }
    return "{";
}

} // namespace ondrel::sketch
