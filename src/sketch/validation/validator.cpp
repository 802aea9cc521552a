#include "sketch/validation/validator.hpp"

#include "sketch/text/unicode_text.hpp"

#include <algorithm>
#include <string>
#include <unordered_set>

namespace ondrel::sketch {

namespace {

// The text without the characters Unicode counts as numeric.
std::string withoutNumerals(const std::string& text) {
    std::string out;
    for (const std::string& character : text::characterTexts(text)) {
        std::vector<char32_t> units = text::scalars(character);
        if (!units.empty() && text::isNumeric(units.front())) continue;
        out += character;
    }
    return out;
}

} // namespace

std::vector<Finding> Validator::validate(const ParseResult& result) {
    std::vector<Finding> findings;
    auto append = [&findings](std::vector<Finding> more) {
        findings.insert(findings.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    };
    if (result.form) append(keyModeFindings(*result.form, result));
    if (!result.song) return findings;
    const Song& song = *result.song;
    const CheckedTable checked = checkedTable(song, result.sourceMap);
    append(collapseRepeats(pitchFindings(song, result, checked)));
    append(collapseRepeats(chordQualityFindings(song, result, checked)));
    append(collapseRepeats(drumNameFindings(song, result, checked)));
    append(scoreBlockFindings(song, result));
    append(spanFindings(song, result, checked));
    append(tieFindings(song, result, checked));
    append(unusedPhraseFindings(song, result));
    return findings;
}

std::vector<Finding> Validator::collapseRepeats(std::vector<Finding> findings) {
    std::vector<Finding> kept;
    std::unordered_set<std::string> seen;
    for (Finding& finding : findings) {
        if (!finding.range) {
            kept.push_back(std::move(finding));
            continue;
        }
        std::string key = std::to_string(finding.range->lowerBound) + "-" +
                          std::to_string(finding.range->upperBound) + "|" +
                          std::string(rawValue(finding.code)) + "|" + withoutNumerals(finding.message);
        if (seen.insert(std::move(key)).second) kept.push_back(std::move(finding));
    }
    return kept;
}

Validator::CheckedTable Validator::checkedTable(const Song& song, const SourceMap& sourceMap) {
    CheckedTable table;
    for (const Track& track : song.tracks) {
        const auto variable = std::find_if(sourceMap.variables.begin(), sourceMap.variables.end(),
                                           [&](const VariableMap& v) { return v.name == track.variableName; });
        if (variable == sourceMap.variables.end()) continue;
        table[track.variableName] = checkedBars(track, VariableIndex(*variable));
    }
    for (std::size_t i = 0; i < song.tracks.size(); ++i) {
        const Track& track = song.tracks[i];
        if (!track.isVoice || table.contains(track.variableName)) continue;
        table[track.variableName] = voiceCheckedBars(track, i, song, table);
    }
    return table;
}

std::vector<Validator::CheckedBar> Validator::checkedBars(const Track& track, const VariableIndex& index) {
    std::vector<CheckedBar> bars;
    bars.reserve(track.bars.size());
    for (const Bar& bar : track.bars) {
        if (auto checked = checkedBar(bar, index)) bars.push_back(std::move(*checked));
    }
    return bars;
}

std::optional<Validator::CheckedBar> Validator::checkedBar(const Bar& bar, const VariableIndex& index) {
    const std::int64_t n = bar.number;
    if (const auto use = index.useAt.find(n); use != index.useAt.end()) {
        const UseMap& map = index.variable.uses[static_cast<std::size_t>(use->second)];
        const UseHit hit = map.hit(n);
        if (hit.phrase && hit.phraseBar) {
            BarMap barMap;
            barMap.number = n;
            barMap.range = map.range;
            barMap.line = map.line;
            barMap.endLine = map.line;
            barMap.events = useEventMaps(bar.events, map.range);
            for (const BarVoice& voice : bar.voices) barMap.voices.push_back(useEventMaps(voice.events, map.range));
            barMap.complete = true;
            std::int64_t onePass = 0;
            for (const UseMap::Part& part : map.parts) onePass += part.bars;
            const bool repeated = map.isUnfold && onePass > 0 && n - map.first >= onePass;
            return CheckedBar{bar, std::move(barMap),
                              "bar " + std::to_string(*hit.phraseBar) + " of " + *hit.phrase + " (used at bar " +
                                  std::to_string(map.first) + ")",
                              true, repeated};
        }
    }
    if (const auto own = index.barAt.find(n); own != index.barAt.end()) {
        return CheckedBar{bar, index.variable.bars[static_cast<std::size_t>(own->second)], "bar " + std::to_string(n),
                          false, false};
    }
    return std::nullopt;
}

std::vector<EventMap> Validator::useEventMaps(const std::vector<Event>& events, IntRange range) {
    std::vector<EventMap> maps;
    maps.reserve(events.size());
    for (std::size_t i = 0; i < events.size(); ++i) {
        EventMap map;
        map.index = static_cast<std::int64_t>(i);
        map.kind = EventMap::Kind::note;
        map.range = range;
        map.head = range;
        map.pitches.assign(events[i].pitchCount(), range);
        map.quality = range;
        map.bass = range;
        map.marks.assign(events[i].marks.size(), range);
        maps.push_back(std::move(map));
    }
    return maps;
}

std::vector<Validator::CheckedBar> Validator::voiceCheckedBars(const Track& track, std::size_t at, const Song& song,
                                                               const CheckedTable& checked) {
    if (at == 0 || at >= song.tracks.size()) return {};
    std::size_t staff = at - 1;
    while (staff > 0 && song.tracks[staff].isVoice) --staff;
    const std::size_t voice = at - staff - 1;
    const auto owner = checked.find(song.tracks[staff].variableName);
    if (owner == checked.end()) return {};
    std::vector<CheckedBar> bars;
    for (const CheckedBar& bar : owner->second) {
        if (auto mapped = voiceCheckedBar(bar, voice, track)) bars.push_back(std::move(*mapped));
    }
    return bars;
}

std::optional<Validator::CheckedBar> Validator::voiceCheckedBar(const CheckedBar& owner, std::size_t voice,
                                                                const Track& track) {
    if (owner.inUse || voice >= owner.map.voices.size()) return std::nullopt;
    const std::optional<Bar> bar = track.bar(owner.bar.number);
    if (!bar) return std::nullopt;
    const std::vector<EventMap>& maps = owner.map.voices[voice];
    std::size_t need = 0;
    for (const EventMap& map : maps) {
        if (map.index < 0) return std::nullopt;
        need = std::max(need, static_cast<std::size_t>(map.index) + 1);
    }
    if (bar->events.size() < need) return std::nullopt;
    // The voice track may hold events the staff's voice map does not (a rest put in front
    // when the voice was lifted): find the first shift at which the pitch counts line up.
    for (std::size_t shift = 0; shift + need <= bar->events.size(); ++shift) {
        const bool fits = std::all_of(maps.begin(), maps.end(), [&](const EventMap& map) {
            return bar->events[shift + static_cast<std::size_t>(map.index)].pitchCount() == map.pitches.size();
        });
        if (!fits) continue;
        CheckedBar checked{*bar, owner.map, owner.place, false, owner.repeated};
        checked.map.events = maps;
        for (EventMap& map : checked.map.events) map.index += static_cast<std::int64_t>(shift);
        checked.map.voices.clear();
        return checked;
    }
    return std::nullopt;
}

} // namespace ondrel::sketch
