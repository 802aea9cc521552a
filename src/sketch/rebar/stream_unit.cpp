#include "sketch/rebar/stream_unit.hpp"

#include "sketch/steps/step_grid.hpp"
#include "sketch/values/mark_text.hpp"
#include "sketch/text/integer_math.hpp"

#include <algorithm>

namespace ondrel::sketch {

namespace {

template <typename Case>
bool is(const Event& event) {
    return std::holds_alternative<Case>(event.kind().value);
}

bool isSilentEvent(const Event& event) { return is<EventKind::Rest>(event) || is<EventKind::Spacer>(event); }

bool sameRun(const std::optional<Fraction>& a, const std::optional<Fraction>& b) { return a == b; }

} // namespace

Fraction dividing(const Fraction& a, const Fraction& b) { return a * Fraction(b.denominator, b.numerator); }

std::int64_t wholePart(const Fraction& a, const Fraction& b) {
    Fraction q = dividing(a, b);
    return floorDiv(q.numerator, q.denominator);
}

std::vector<Duration> lengthPieces(const Fraction& length) { return durationPieces(length); }

std::optional<Fraction> StreamUnit::runEnd() const {
    if (!run) return std::nullopt;
    return start + run->offset + run->length;
}

StreamUnit::Stream StreamUnit::units(const std::vector<Bar>& bars, bool joining) {
    Stream out;
    Fraction position;
    Fraction barStart;
    std::vector<Event> waiting;
    bool previousTied = false;
    for (const Bar& bar : bars) {
        for (const Event& event : bar.events) {
            if (!event.duration) {
                waiting.push_back(event);
                continue;
            }
            Fraction length = event.length();
            Fraction onset = position - barStart;
            std::optional<UnitRun> run;
            for (const TupletRun& r : bar.runs) {
                if (r.onset <= onset && onset < r.onset + r.length) {
                    run = UnitRun{barStart + r.onset - position, r.length, r.ratio, r.joinedWithNext};
                    break;
                }
            }
            std::optional<Fraction> eventRunEnd;
            if (run) eventRunEnd = position + run->offset + run->length;
            bool continued = false;
            if (!out.units.empty() && previousTied) {
                StreamUnit& last = out.units.back();
                if (sameRun(last.runEnd(), eventRunEnd) && event.kind() == last.first().kind()) {
                    if (!waiting.empty() || !event.marks.empty())
                        last.continuations.push_back({last.length, waiting, event.marks});
                    last.events.push_back(event);
                    last.length = last.length + length;
                    last.tiedOut = event.wholeTie || !event.pitchTies.empty();
                    continued = true;
                } else {
                    last.tiedOut = false;
                    if (pitchesHeld(last.first(), event)) last.tiedNext = true;
                    else last.tieLost = true;
                }
            }
            if (!continued) {
                StreamUnit unit;
                unit.events = {event};
                unit.leading = waiting;
                unit.start = position;
                unit.length = length;
                unit.tiedOut = event.wholeTie || !event.pitchTies.empty();
                unit.run = run;
                if (joining && !out.units.empty() && out.units.back().canJoin(unit)) {
                    StreamUnit& last = out.units.back();
                    last.events.push_back(event);
                    last.length = last.length + length;
                } else {
                    out.units.push_back(std::move(unit));
                }
            }
            previousTied = event.wholeTie;
            position = position + length;
            waiting.clear();
        }
        // Commands after a bar's last event ride on the unit made last; a bar
        // that ends before any unit has none to ride on.
        if (!bar.trailingCommands.empty() && !out.units.empty()) {
            std::vector<std::string>& end = out.units.back().endCommands;
            end.insert(end.end(), bar.trailingCommands.begin(), bar.trailingCommands.end());
        }
        barStart = position;
    }
    out.trailing = std::move(waiting);
    return out;
}

StreamUnit StreamUnit::filler(const Fraction& from, const Fraction& to, TrackKind kind) {
    StreamUnit unit;
    unit.events = {kind == TrackKind::chords ? Event::spacer(Duration::whole()) : Event::rest(Duration::whole())};
    unit.start = from;
    unit.length = to - from;
    return unit;
}

bool StreamUnit::canJoin(const StreamUnit& next) const {
    const Event& a = first();
    const Event& b = next.first();
    if (!(a.kind() == b.kind())) return false;
    if (!next.leading.empty() || !b.marks.empty() || !b.commands.empty()) return false;
    if (tiedOut || !endCommands.empty()) return false;
    if (a.scale != b.scale) return false;
    if (run || next.run) return false;
    if (isSilentEvent(a)) return a.marks.empty();
    return is<EventKind::ChordSymbol>(a);
}

const std::vector<SpanMarkPair>& spanMarkPairs() {
    static const std::vector<SpanMarkPair> pairs = {
        {"slur", {"("}, ")"},
        {"phrasing slur", {"\\("}, "\\)"},
        {"manual beam", {"["}, "]"},
        {"trill span", {"\\startTrillSpan"}, "\\stopTrillSpan"},
        {"text span", {"\\startTextSpan"}, "\\stopTextSpan"},
        {"hairpin", {"\\<", "\\>"}, "\\!"},
    };
    return pairs;
}

bool pitchesHeld(const Event& held, const Event& by) {
    std::optional<std::vector<Pitch>> mine = held.kind().pitches();
    std::optional<std::vector<Pitch>> theirs = by.kind().pitches();
    if (!mine || !theirs) return false;
    return std::all_of(mine->begin(), mine->end(), [&](const Pitch& p) {
        return std::find(theirs->begin(), theirs->end(), p) != theirs->end();
    });
}

std::optional<std::vector<Event>> chain(const Event& model, const Fraction& length,
                                        const std::vector<std::string>& marks, bool tiedAtEnd) {
    auto made = [&](const Duration& duration, bool tied, bool first) {
        return Event(model.kind(), duration, tied, first ? marks : std::vector<std::string>{});
    };
    if (is<EventKind::Clef>(model)) return std::vector<Event>{};
    if (is<EventKind::ChordSymbol>(model) || is<EventKind::Figure>(model)) {
        std::optional<Duration> duration = Duration::exact(length, 1);
        if (!duration) duration = Duration::make(length.denominator, 0, {length.numerator});
        if (!duration || duration->length() != length) return std::nullopt;
        return std::vector<Event>{made(*duration, false, true)};
    }
    std::vector<Duration> pieces = lengthPieces(length);
    if (pieces.empty()) return std::nullopt;
    Fraction sum;
    for (const Duration& d : pieces) sum = sum + d.length();
    if (sum != length) return std::nullopt;
    bool sounding = !isSilentEvent(model);
    std::vector<Event> out;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        bool last = i + 1 == pieces.size();
        out.push_back(made(pieces[i], sounding && (!last || tiedAtEnd), i == 0));
    }
    return out;
}

void spread(const EventEditorial& editorial, std::vector<Event>& events, bool wholeOnFirst) {
    if (editorial.isEmpty()) return;
    EventEditorial rest;
    rest.tieLine = editorial.tieLine;
    rest.size = editorial.size;
    for (std::size_t i = 0; i < events.size(); ++i)
        events[i] = events[i].applyingEditorial(i == 0 && wholeOnFirst ? editorial : rest);
}

std::pair<std::vector<std::string>, std::vector<std::string>> splitSpanEnds(const std::vector<std::string>& marks) {
    std::pair<std::vector<std::string>, std::vector<std::string>> out;
    for (const std::string& mark : marks) {
        std::string plain = markWithoutTweaks(mark).text;
        if (plain.size() > 1 && (plain[0] == '-' || plain[0] == '^' || plain[0] == '_')) {
            std::string_view rest = std::string_view(plain).substr(1);
            if (rest.front() == '\\' || spanMarkTokens().contains(rest)) plain = std::string(rest);
        }
        bool closes = std::any_of(spanMarkPairs().begin(), spanMarkPairs().end(),
                                  [&](const SpanMarkPair& pair) { return pair.closing == plain; });
        (closes ? out.second : out.first).push_back(mark);
    }
    return out;
}

} // namespace ondrel::sketch
