#include "sketch/planners/insert_context.hpp"

#include "sketch/model/overloaded.hpp"
#include "sketch/text/unicode_text.hpp"

#include <algorithm>

namespace ondrel::sketch {

namespace {

// A bound moved onto the text and off the middle of a surrogate pair or a CR LF.
std::int64_t characterBound(const std::u16string& units, std::int64_t at) {
    const auto length = static_cast<std::int64_t>(units.size());
    at = std::clamp<std::int64_t>(at, 0, length);
    if (at > 0 && at < length) {
        const char16_t before = units[static_cast<std::size_t>(at - 1)];
        const char16_t after = units[static_cast<std::size_t>(at)];
        if ((text::isHighSurrogate(before) && text::isLowSurrogate(after)) || (before == u'\r' && after == u'\n')) --at;
    }
    return at;
}

std::optional<TrackKind> eventTrackKind(const VariableMap& variable) {
    if (const auto* track = std::get_if<VariableMap::Kind::Track>(&variable.kind.value)) return track->kind;
    if (const auto* phrase = std::get_if<VariableMap::Kind::Phrase>(&variable.kind.value)) return phrase->kind;
    return std::nullopt;
}

bool holdsBothEnds(const IntRange& range, std::int64_t at) {
    return range.lowerBound <= at && at <= range.upperBound;
}

// Walks a skeleton counting written bars and collecting the bars after which a repeat,
// ending, volta or fine bar line stands.
void collectBoundaries(const std::vector<SkeletonItem>& items, std::int64_t& count, std::set<std::int64_t>& into,
                       int depth) {
    if (depth > 256) return; // deeper than any form the reader accepts
    const auto body = [&](const std::vector<SkeletonItem>& inner) {
        const std::int64_t before = count;
        collectBoundaries(inner, count, into, depth + 1);
        if (count > before) {
            if (before >= 1) into.insert(before);
            into.insert(count);
        }
    };
    for (const SkeletonItem& item : items) {
        std::visit(Overloaded{
                       [&](const SkeletonItem::Bars& bars) {
                           if (bars.range.upperBound >= bars.range.lowerBound)
                               count += bars.range.upperBound - bars.range.lowerBound + 1;
                       },
                       [&](const SkeletonItem::Repeat& repeat) { body(repeat.body); },
                       [&](const SkeletonItem::Volta& volta) { body(volta.body); },
                       [&](const SkeletonItem::Alternative& alternative) {
                           for (const Ending& ending : alternative.endings) body(ending.body);
                       },
                       [&](const SkeletonItem::Fine&) {
                           if (count >= 1) into.insert(count);
                       },
                       [](const auto&) {},
                   },
                   item.value);
    }
}

} // namespace

InsertContext::InsertContext(const ParseResult& parse_, IntRange selection_, SourceDirection direction_,
                             std::optional<std::string> input_)
    : parse(parse_), text(parse_.text), direction(direction_), input(std::move(input_)),
      units_(text::toUtf16(parse_.text)) {
    const std::int64_t lower = characterBound(units_, selection_.lowerBound);
    const std::int64_t upper = characterBound(units_, selection_.upperBound);
    selection = IntRange{lower, std::max(lower, upper)};
}

std::string InsertContext::slice(IntRange range) const {
    const auto length = static_cast<std::int64_t>(units_.size());
    const std::int64_t from = std::clamp<std::int64_t>(range.lowerBound, 0, length);
    const std::int64_t to = std::clamp<std::int64_t>(range.upperBound, from, length);
    return text::fromUtf16(std::u16string_view(units_).substr(static_cast<std::size_t>(from),
                                                              static_cast<std::size_t>(to - from)));
}

std::vector<LocatedEvent> locatedEvents(const VariableMap& variable) {
    std::vector<LocatedEvent> events;
    const auto kind = eventTrackKind(variable);
    if (!kind) return events;
    std::set<std::int64_t> starts;
    for (const BarMap& bar : variable.bars) {
        for (const EventMap& event : bar.events) {
            if (!starts.insert(event.range.lowerBound).second) continue;
            events.push_back(LocatedEvent{variable.name, *kind, bar.number, event});
        }
    }
    std::stable_sort(events.begin(), events.end(), [](const LocatedEvent& a, const LocatedEvent& b) {
        return a.event.range.lowerBound < b.event.range.lowerBound;
    });
    return events;
}

std::optional<LocatedEvent> locatedEvent(std::int64_t at, const std::vector<LocatedEvent>& events) {
    for (const LocatedEvent& located : events) {
        if (located.event.range.lowerBound <= at && at < located.event.range.upperBound) return located;
    }
    for (const LocatedEvent& located : events) {
        if (located.event.range.upperBound == at) return located;
    }
    for (auto it = events.rbegin(); it != events.rend(); ++it) {
        if (it->event.range.upperBound <= at) return *it;
    }
    return std::nullopt;
}

Target InsertContext::target() const {
    const std::int64_t lower = selection.lowerBound;
    const std::int64_t upper = selection.upperBound;
    const bool isRange = lower != upper;
    const char* outside = isRange ? "Select notes in one track." : "Put the cursor in a track.";
    const auto variable = parse.sourceMap.variable(lower);
    if (!variable) throw SourceRefusal(outside);
    if (isRange) {
        const auto last = parse.sourceMap.variable(upper - 1);
        if (!last || last->name != variable->name) throw SourceRefusal("Select notes in one track");
    }
    const auto kind = eventTrackKind(*variable);
    if (!kind) throw SourceRefusal(outside);
    for (const UseMap& use : variable->uses) {
        if (!holdsBothEnds(use.range, lower)) continue;
        std::string sentence = "That is a use";
        if (const auto name = use.phrase()) sentence += " of " + *name;
        throw SourceRefusal(sentence +
                            ", not notes: put the cursor in the phrase's definition, or detach the use.");
    }
    Target target{*variable, *kind, locatedEvents(*variable), {}, isRange};
    if (!isRange) {
        auto at = locatedEvent(lower, target.all);
        if (!at) throw SourceRefusal("Put the cursor on a note.");
        target.selected.push_back(std::move(*at));
    } else {
        for (const LocatedEvent& located : target.all) {
            const std::int64_t head = located.event.head.lowerBound;
            if (lower <= head && head < upper) target.selected.push_back(located);
        }
        if (target.selected.empty()) throw SourceRefusal("No notes in the selection.");
    }
    return target;
}

CursorBar InsertContext::bar() const {
    const std::int64_t at = selection.lowerBound;
    const SourceRefusal refusal("Put the cursor in a bar.");
    auto variable = parse.sourceMap.variable(at);
    if (!variable) throw refusal;
    if (!variable->kind.is<VariableMap::Kind::Track>() && !variable->kind.is<VariableMap::Kind::Form>()) throw refusal;
    if (variable->bars.empty()) throw refusal;
    const BarMap* chosen = nullptr;
    for (const BarMap& bar : variable->bars) {
        if (holdsBothEnds(bar.range, at)) {
            chosen = &bar;
            break;
        }
    }
    if (chosen == nullptr) {
        for (auto it = variable->bars.rbegin(); it != variable->bars.rend(); ++it) {
            if (it->range.upperBound <= at) {
                chosen = &*it;
                break;
            }
        }
    }
    if (chosen == nullptr) chosen = &variable->bars.front();
    BarMap bar = *chosen;
    return CursorBar{std::move(*variable), std::move(bar)};
}

std::set<std::int64_t> repeatBoundaryBars(const Form& form) {
    std::set<std::int64_t> bars;
    std::int64_t count = 0;
    collectBoundaries(form.skeleton, count, bars, 0);
    return bars;
}

bool crossesRepeatOrEnding(const Form& form, std::int64_t from, std::int64_t to) {
    if (from >= to) return false;
    const auto boundaries = repeatBoundaryBars(form);
    const auto found = boundaries.lower_bound(from);
    return found != boundaries.end() && *found < to;
}

} // namespace ondrel::sketch
