#include "sketch/performance/dynamic_levels.hpp"

#include "sketch/model/track.hpp"
#include "sketch/performance/dynamics.hpp"

#include <algorithm>

namespace ondrel::sketch {

namespace {

struct NamedMark {
    double position = 0;
    std::string word;
    std::int64_t bar = 0;
};

} // namespace

template <>
std::vector<LoudnessShade> allCases<LoudnessShade>() {
    return {LoudnessShade::light, LoudnessShade::middle, LoudnessShade::full};
}

LoudnessShade loudnessShade(double level) {
    if (level <= 66) return LoudnessShade::light;
    if (level <= 91) return LoudnessShade::middle;
    return LoudnessShade::full;
}

DynamicLevels::DynamicLevels(const Track& track) {
    std::vector<std::pair<double, Key>> positions;
    std::vector<Dynamics::TimedCue> cues;
    std::vector<NamedMark> names;
    double barStart = 0;
    for (const Bar& bar : track.bars) {
        const auto walk = [&](const std::vector<Event>& events, std::int64_t voice, Fraction onset) {
            for (std::size_t e = 0; e < events.size(); ++e) {
                const Event& event = events[e];
                const double p = barStart + onset.value();
                const Key key{bar.number, voice, static_cast<std::int64_t>(e)};
                positions.emplace_back(p, key);
                onsets[{bar.number, voice, 0}].emplace_back(onset, static_cast<std::int64_t>(e));
                for (const std::string& mark : event.marks) {
                    const std::optional<Dynamics::Cue> cue = Dynamics::cue(mark);
                    if (!cue) continue;
                    cues.emplace_back(p, *cue);
                    if (std::holds_alternative<Dynamics::Cue::Set>(cue->value))
                        if (auto word = Dynamics::dynamicName(mark)) names.push_back({p, *word, bar.number});
                }
                if (event.duration) onset = onset + event.duration->length() * event.scale;
            }
        };
        walk(bar.events, 0, Fraction::zero());
        for (std::size_t v = 0; v < bar.voices.size(); ++v)
            walk(bar.voices[v].events, static_cast<std::int64_t>(v) + 1, bar.voices[v].onset);
        barStart += bar.length().value();
    }
    std::stable_sort(cues.begin(), cues.end(),
                     [](const Dynamics::TimedCue& a, const Dynamics::TimedCue& b) { return a.first < b.first; });
    std::stable_sort(names.begin(), names.end(),
                     [](const NamedMark& a, const NamedMark& b) { return a.position < b.position; });
    Dynamics::Timeline timeline;
    timeline.unmarked = 77.5;
    timeline.addSegments(cues, barStart);

    std::vector<double> rampStarts;
    std::vector<double> stops;
    for (const auto& [at, cue] : cues) {
        if (std::holds_alternative<Dynamics::Cue::Ramp>(cue.value)) {
            rampStarts.push_back(at);
        } else {
            stops.push_back(at);
        }
    }

    for (const auto& [p, key] : positions) {
        const double q = p + 1e-9;
        Level level;
        const bool governed = std::any_of(timeline.segments.begin(), timeline.segments.end(),
                                          [&](const Dynamics::Timeline::Segment& s) { return s.from <= q; });
        level.shade = governed ? loudnessShade(timeline.level(p)) : LoudnessShade::middle;
        for (auto n = names.rbegin(); n != names.rend(); ++n) {
            if (n->position <= q) {
                level.name = n->word;
                level.bar = n->bar;
                break;
            }
        }
        std::optional<double> ramp;
        for (double r : rampStarts)
            if (r <= q) ramp = r;
        if (ramp) {
            level.isRamping = std::none_of(stops.begin(), stops.end(),
                                           [&](double s) { return s > *ramp + 1e-9 && s <= q; });
        }
        levels[key] = level;
    }
}

DynamicLevels::Level DynamicLevels::level(const Key& key) const {
    auto found = levels.find(key);
    return found == levels.end() ? Level{} : found->second;
}

DynamicLevels::Level DynamicLevels::level(std::int64_t bar, std::int64_t voice, const Fraction& onset) const {
    auto list = onsets.find({bar, voice, 0});
    if (list == onsets.end()) return Level{};
    for (auto entry = list->second.rbegin(); entry != list->second.rend(); ++entry) {
        if (!(onset < entry->first)) return level(Key{bar, voice, entry->second});
    }
    return Level{};
}

std::optional<DynamicLevels::Level> DynamicLevels::lastLevel(std::int64_t bar, std::int64_t voice) const {
    auto list = onsets.find({bar, voice, 0});
    if (list == onsets.end() || list->second.empty()) return std::nullopt;
    return level(Key{bar, voice, list->second.back().second});
}

LoudnessShade DynamicLevels::shade(std::int64_t bar, std::int64_t voice, std::int64_t event) const {
    return level(Key{bar, voice, event}).shade;
}

} // namespace ondrel::sketch
