#include "sketch/performance/dynamics.hpp"

#include "sketch/model/song.hpp"
#include "sketch/values/mark_text.hpp"

#include <algorithm>
#include <cmath>

namespace ondrel::sketch {

namespace {

// The mark without a leading direction prefix (when something follows it).
std::string_view withoutDirection(std::string_view text) {
    if (text.size() > 1 && (text.front() == '-' || text.front() == '^' || text.front() == '_')) text.remove_prefix(1);
    return text;
}

} // namespace

const std::vector<std::pair<std::string, std::int64_t>>& Dynamics::markVelocities() {
    static const std::vector<std::pair<std::string, std::int64_t>> table{
        {"sf", 113}, {"fffff", 127}, {"ffff", 127}, {"fff", 127}, {"ff", 113}, {"f", 98},   {"mf", 84},
        {"mp", 71},  {"p", 61},      {"pp", 39},    {"ppp", 20},  {"pppp", 10}, {"ppppp", 5},
    };
    return table;
}

std::optional<std::int64_t> Dynamics::velocity(std::string_view named) {
    for (const auto& [name, value] : markVelocities())
        if (name == named) return value;
    return std::nullopt;
}

std::optional<Dynamics::Cue> Dynamics::cue(std::string_view forMark) {
    const std::string core = markWithoutTweaks(forMark).text;
    std::string_view text = withoutDirection(core);
    if (text.empty() || text.front() != '\\') return std::nullopt;
    text.remove_prefix(1);
    if (auto v = velocity(text)) return Cue::set(*v);
    if (text == "<" || text == "cresc") return Cue::ramp(true);
    if (text == ">" || text == "decresc" || text == "dim") return Cue::ramp(false);
    if (text == "!" || text == "endcresc" || text == "enddecresc" || text == "enddim") return Cue::end();
    return std::nullopt;
}

std::optional<std::string> Dynamics::dynamicName(std::string_view ofMark) {
    std::string_view text = withoutDirection(ofMark);
    if (text.empty() || text.front() != '\\') return std::nullopt;
    text.remove_prefix(1);
    if (velocity(text)) return std::string(text);
    return std::nullopt;
}

double Dynamics::rampTarget(double from, bool up) {
    std::optional<double> best;
    for (const auto& [name, value] : markVelocities()) {
        if (name == "sf") continue;
        const auto v = static_cast<double>(value);
        if (up && v > from + 1e-9 && (!best || v < *best)) best = v;
        if (!up && v < from - 1e-9 && (!best || v > *best)) best = v;
    }
    return best.value_or(from);
}

void Dynamics::Timeline::addSegments(const std::vector<TimedCue>& cues, double end) {
    for (std::size_t i = 0; i < cues.size(); ++i) {
        const double t = cues[i].first;
        const Cue& c = cues[i].second;
        if (const auto* set = std::get_if<Cue::Set>(&c.value)) {
            const auto v = static_cast<double>(set->velocity);
            segments.push_back({t, v, t, v});
            continue;
        }
        const auto* ramp = std::get_if<Cue::Ramp>(&c.value);
        if (ramp == nullptr) continue;
        const double startLevel = level(t);
        double rampEnd = end;
        double target = rampTarget(startLevel, ramp->up);
        bool foundSet = false;
        for (std::size_t j = i + 1; j < cues.size(); ++j) {
            if (const auto* later = std::get_if<Cue::Set>(&cues[j].second.value)) {
                const auto v = static_cast<double>(later->velocity);
                rampEnd = cues[j].first;
                if (ramp->up ? v >= startLevel : v <= startLevel) target = v;
                foundSet = true;
                break;
            }
        }
        if (!foundSet && i + 1 < cues.size()) rampEnd = cues[i + 1].first;
        segments.push_back({t, startLevel, rampEnd, target});
    }
}

double Dynamics::Timeline::level(double at) const {
    for (auto s = segments.rbegin(); s != segments.rend(); ++s) {
        if (s->from > at + 1e-9) continue;
        if (at >= s->to - 1e-9 || s->to - s->from < 1e-9) return s->toLevel;
        return s->fromLevel + (at - s->from) * (s->toLevel - s->fromLevel) / (s->to - s->from);
    }
    return unmarked;
}

std::int64_t Dynamics::Timeline::velocity(double at) const {
    const double rounded = std::round(level(at));
    if (!(rounded >= 1)) return 1;
    if (rounded > 127) return 127;
    return static_cast<std::int64_t>(rounded);
}

void Dynamics::collectCues(const std::vector<Event>& events, const PerformanceBuilder::ScheduledBar& bar,
                           const Fraction& onset, std::vector<TimedCue>& into) {
    Fraction running = onset;
    for (const Event& event : events) {
        const double time = bar.start + bar.secondsAtWholes(running.value());
        for (const std::string& mark : event.marks)
            if (auto c = cue(mark)) into.emplace_back(time, *c);
        if (event.duration) running = running + event.duration->length() * event.scale;
    }
}

Dynamics::Timeline Dynamics::timeline(const Track& track, const Song& song,
                                      const std::vector<PerformanceBuilder::ScheduledBar>& bars, double end) {
    std::vector<const Track*> read;
    if (track.isVoice) {
        for (std::size_t i = 0; i < song.tracks.size(); ++i) {
            if (song.tracks[i].variableName != track.variableName) continue;
            const std::int64_t staff = song.staffIndex(static_cast<std::int64_t>(i));
            read.push_back(&song.tracks.at(static_cast<std::size_t>(staff)));
            break;
        }
    }
    read.push_back(&track);

    std::vector<TimedCue> cues;
    for (const PerformanceBuilder::ScheduledBar& scheduled : bars) {
        for (const Track* t : read) {
            const std::optional<Bar> bar = t->bar(scheduled.played.printed);
            if (!bar) continue;
            collectCues(bar->events, scheduled, Fraction::zero(), cues);
            for (const BarVoice& voice : bar->voices) collectCues(voice.events, scheduled, voice.onset, cues);
        }
    }
    std::stable_sort(cues.begin(), cues.end(), [](const TimedCue& a, const TimedCue& b) { return a.first < b.first; });
    Timeline result;
    result.unmarked = static_cast<double>(read.front()->unmarkedVelocity());
    result.addSegments(cues, end);
    return result;
}

} // namespace ondrel::sketch
