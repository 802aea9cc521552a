// Dotted, snapped and even pairs and split notes: the written durations of the selected
// events rewritten in the text.

#include "sketch/planners/transform_planner.hpp"

#include "sketch/values/mark_text.hpp"
#include "sketch/text/unicode_text.hpp"

#include <algorithm>

namespace ondrel::sketch {

namespace {

using Rhythm = SourceCommand::Rhythm;

std::int64_t shortPartner(std::int64_t base) { return base == 0 ? 1 : 2 * base; }

bool isPlainUndotted(const Duration& duration) {
    return duration.dots == 0 && duration.multipliers.empty() && duration.base < 128;
}

const char* pairWord(Rhythm rhythm) {
    switch (rhythm) {
    case Rhythm::dottedPairs: return "Dotted";
    case Rhythm::snappedPairs: return "Snapped";
    default: return "Even";
    }
}

// Whether a mark closes a slur, phrasing slur, beam, hairpin or trill span.
bool endsSpanner(std::string_view mark) {
    std::string core = markWithoutTweaks(mark).text;
    if (core.size() > 1 && (core.front() == '-' || core.front() == '^' || core.front() == '_')) {
        const std::string rest = core.substr(1);
        if (rest.front() == '\\' || spanMarkTokens().contains(rest)) core = rest;
    }
    return core == ")" || core == "\\)" || core == "]" || core == "\\!" || core == "\\stopTrillSpan";
}

// The event of the track that a map stands for, when there is one.
std::optional<Event> trackEvent(const Track& track, const LocatedEvent& located) {
    const auto bar = track.bar(located.bar);
    if (!bar || located.event.index < 0 || static_cast<std::size_t>(located.event.index) >= bar->events.size()) {
        return std::nullopt;
    }
    return bar->events[static_cast<std::size_t>(located.event.index)];
}

std::vector<Duration> pairedDurations(Rhythm rhythm, const std::vector<TransformPlanner::Item>& items) {
    if (items.size() % 2 != 0) throw SourceRefusal(std::string(pairWord(rhythm)) + " Pairs needs pairs of equal notes.");
    std::vector<Duration> durations;
    for (std::size_t i = 0; i + 1 < items.size(); i += 2) {
        const Duration& a = items[i].duration;
        const Duration& b = items[i + 1].duration;
        if (items[i].located.bar != items[i + 1].located.bar) throw SourceRefusal("A pair must sit in one bar.");
        if (rhythm == Rhythm::evenPairs) {
            const auto evened = [](const Duration& dotted, const Duration& other) -> std::optional<Duration> {
                if (dotted.dots != 1 || !dotted.multipliers.empty() || dotted.base >= 128) return std::nullopt;
                if (!(other == Duration{shortPartner(dotted.base), 0, {}})) return std::nullopt;
                return Duration::make(dotted.base);
            };
            auto even = evened(a, b);
            if (!even && b.dots == 1) even = evened(b, a);
            if (!even) throw SourceRefusal("Even Pairs needs a dotted note and a short one.");
            durations.push_back(*even);
            durations.push_back(*even);
            continue;
        }
        const auto dotted = Duration::make(a.base, 1);
        const auto shortOne = Duration::make(shortPartner(a.base));
        if (!(a == b) || !isPlainUndotted(a) || !dotted || !shortOne) {
            throw SourceRefusal("Dotted and Snapped Pairs need pairs of equal notes without dots.");
        }
        if (rhythm == Rhythm::dottedPairs) {
            durations.push_back(*dotted);
            durations.push_back(*shortOne);
        } else {
            durations.push_back(*shortOne);
            durations.push_back(*dotted);
        }
    }
    return durations;
}

} // namespace

InsertPlan TransformPlanner::rhythm(SourceCommand::Rhythm command, const InsertContext& context) {
    if (!context.parse.song) throw SourceRefusal("Fix the errors in the file first.");
    const Target target = context.target();
    if (!target.isRange) throw SourceRefusal("Select the notes to change.");
    if (target.trackKind == TrackKind::chords) throw SourceRefusal("Chord names have no rhythm to change here.");
    const Track source = track(target.variable.name, *context.parse.song);

    std::vector<Item> items;
    for (const LocatedEvent& located : target.selected) {
        if (located.event.kind == EventMap::Kind::clef) continue;
        const auto bar = source.bar(located.bar);
        if (!bar || located.event.index < 0 || static_cast<std::size_t>(located.event.index) >= bar->events.size()) {
            continue;
        }
        const std::string number = std::to_string(located.bar);
        const bool wholeBarTuplet = bar->runs.size() == 1 && bar->runs.front().onset == Fraction::zero() &&
                                    bar->runs.front().length == bar->length();
        const Event& event = bar->events[static_cast<std::size_t>(located.event.index)];
        if (wholeBarTuplet || event.scale != Fraction(1)) {
            throw SourceRefusal("Bar " + number + " holds a tuplet; the rhythm tools need plain durations.");
        }
        if (bar->verbatim && (bar->verbatim->reason == VerbatimReason::graceNote() ||
                              bar->verbatim->reason == VerbatimReason::voices())) {
            throw SourceRefusal("Bar " + number + " is kept as written (" + bar->verbatim->reason.explanation() +
                                "); change it by hand.");
        }
        if (!event.duration) continue;
        items.push_back(Item{located, *event.duration});
    }
    if (items.empty()) throw SourceRefusal("Select the notes to change.");

    std::vector<Duration> durations;
    if (command == Rhythm::splitNotes) {
        for (const Item& item : items) {
            const auto halved = isPlainUndotted(item.duration) ? Duration::make(shortPartner(item.duration.base))
                                                               : std::nullopt;
            if (!halved) throw SourceRefusal("These durations cannot be divided further.");
            durations.push_back(*halved);
        }
    } else {
        durations = pairedDurations(command, items);
    }

    InsertPlan plan;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const EventMap& map = items[i].located.event;
        const std::string written = durations[i].text();
        if (command != Rhythm::splitNotes) {
            if (map.duration) {
                plan.replacements.push_back(SourceReplacement{*map.duration, written});
            } else {
                plan.replacements.push_back(SourceReplacement{IntRange{map.head.upperBound, map.head.upperBound}, written});
            }
            continue;
        }
        const std::string head = context.slice(map.head);
        std::string kept;
        std::string ends;
        for (const IntRange& range : map.marks) {
            const std::string mark = context.slice(range);
            (endsSpanner(mark) ? ends : kept) += mark;
        }
        std::string text = head + written + kept + " " + head + ends;
        if (map.tie) text += "~";
        plan.replacements.push_back(SourceReplacement{IntRange{map.head.lowerBound, map.range.upperBound}, text});
    }

    const std::int64_t lastStart = items.back().located.event.range.lowerBound;
    for (const LocatedEvent& located : target.all) {
        if (located.event.range.lowerBound <= lastStart || located.event.kind == EventMap::Kind::clef) continue;
        if (located.event.inheritsDuration) {
            const auto event = trackEvent(source, located);
            if (event && event->duration) {
                const std::int64_t at = located.event.head.upperBound;
                plan.replacements.push_back(SourceReplacement{IntRange{at, at}, event->duration->text()});
            }
        }
        break;
    }
    std::stable_sort(plan.replacements.begin(), plan.replacements.end(),
                     [](const SourceReplacement& a, const SourceReplacement& b) {
                         return a.range.lowerBound < b.range.lowerBound;
                     });
    plan.message = title(command) + " on " + std::to_string(items.size()) + " events.";
    return plan;
}

} // namespace ondrel::sketch
