#include "sketch/model/bar.hpp"

#include "sketch/text/unicode_text.hpp"

#include <algorithm>

namespace ondrel::sketch {

std::string VerbatimReason::explanation() const {
    struct Visitor {
        std::string operator()(const BeatTuplet&) const { return "it holds a tuplet shorter than the bar"; }
        std::string operator()(const GraceNote&) const { return "it holds a grace note"; }
        std::string operator()(const Voices&) const { return "it holds simultaneous voices"; }
        std::string operator()(const Cadenza&) const { return "it is a cadenza bar"; }
        std::string operator()(const MarkOnTiedContinuation&) const { return "it has a mark on a tied note"; }
        std::string operator()(const MarkInChord&) const { return "it has a mark inside a chord"; }
        std::string operator()(const Command& c) const { return "it holds \\" + c.name; }
        std::string operator()(const Tremolo&) const { return "it holds a tremolo the grid does not hold"; }
        std::string operator()(const Footnote&) const { return "its footnote is kept as text"; }
        std::string operator()(const Breve&) const { return "it holds a breve"; }
    };
    return std::visit(Visitor{}, value);
}

Verbatim Verbatim::rewritingSpans(
    const std::function<std::optional<std::string>(const std::string& span, bool isChordName)>& transform) const {
    struct Span {
        HalfOpenRange range;
        bool chordName;
    };
    std::vector<Span> spans;
    for (const auto& r : pitchRanges) {
        spans.push_back(Span{r, false});
    }
    for (const auto& r : chordNameRanges) {
        spans.push_back(Span{r, true});
    }
    std::stable_sort(spans.begin(), spans.end(),
                     [](const Span& a, const Span& b) { return a.range.lowerBound < b.range.lowerBound; });
    const std::u16string units = text::toUtf16(text);
    const auto length = static_cast<std::int64_t>(units.size());
    std::u16string output;
    std::int64_t cursor = 0;
    std::vector<HalfOpenRange> newPitch;
    std::vector<HalfOpenRange> newChord;
    std::vector<std::pair<std::int64_t, std::int64_t>> shifts;
    for (const auto& span : spans) {
        const auto& r = span.range;
        if (r.lowerBound < cursor || r.upperBound > length || r.lowerBound > r.upperBound) {
            continue;
        }
        output.append(units, static_cast<std::size_t>(cursor), static_cast<std::size_t>(r.lowerBound - cursor));
        std::string spanText = text::fromUtf16(std::u16string_view(units).substr(
            static_cast<std::size_t>(r.lowerBound), static_cast<std::size_t>(r.upperBound - r.lowerBound)));
        std::string replacement = transform(spanText, span.chordName).value_or(spanText);
        const auto start = static_cast<std::int64_t>(output.size());
        output += text::toUtf16(replacement);
        const auto end = static_cast<std::int64_t>(output.size());
        (span.chordName ? newChord : newPitch).push_back(HalfOpenRange{start, end});
        shifts.emplace_back(r.upperBound, end - r.upperBound);
        cursor = r.upperBound;
    }
    if (cursor < length) {
        output.append(units, static_cast<std::size_t>(cursor), std::u16string::npos);
    }
    auto move = [&shifts](std::int64_t position) {
        std::int64_t shift = 0;
        for (const auto& [at, by] : shifts) {
            if (at <= position) {
                shift = by;
            }
        }
        return position + shift;
    };
    Verbatim result = *this;
    result.text = text::fromUtf16(output);
    result.pitchRanges = std::move(newPitch);
    result.chordNameRanges = std::move(newChord);
    for (auto& r : result.voiceRanges) {
        r = HalfOpenRange{move(r.lowerBound), move(r.upperBound)};
    }
    return result;
}

BarVoice::BarVoice(Fraction onset, SharedVector<Event> events, std::vector<TupletRun> runs,
                   std::vector<std::string> trailingCommands)
    : onset(onset), events(std::move(events)), runs(normalizeTupletRuns(std::move(runs))),
      trailingCommands(std::move(trailingCommands)) {}

Fraction BarVoice::length() const {
    return Event::totalLength(events);
}

Bar::Bar(std::int64_t number, SharedVector<Event> events, std::vector<TupletRun> runs, std::optional<Verbatim> verbatim,
         SharedVector<BarVoice> voices, std::vector<std::string> trailingCommands)
    : number(number), events(std::move(events)), runs(normalizeTupletRuns(std::move(runs))),
      verbatim(std::move(verbatim)), voices(std::move(voices)), trailingCommands(std::move(trailingCommands)) {}

Bar Bar::wholeBarTuplet(std::int64_t number, std::vector<Event> events, const TupletRatio& ratio,
                        std::optional<Verbatim> verbatim, std::vector<BarVoice> voices) {
    const Fraction factor = ratio.factor();
    for (auto& event : events) {
        event.scale = event.scale * factor;
    }
    Fraction total = Event::totalLength(events);
    return Bar(number, std::move(events), {TupletRun{ratio, Fraction::zero(), total, false}}, std::move(verbatim),
               std::move(voices), {});
}

Fraction Bar::length() const {
    return Event::totalLength(events);
}

Fraction Bar::filledLength() const {
    Fraction filled = length();
    for (const auto& voice : voices) {
        filled = std::max(filled, voice.onset + voice.length());
    }
    return filled;
}

std::optional<TupletRatio> Bar::wholeBarTupletRatio() const {
    if (runs.size() == 1 && runs.front().onset == Fraction::zero() && runs.front().length == length()) {
        return runs.front().ratio;
    }
    return std::nullopt;
}

std::optional<TupletRun> Bar::tupletRun(const Fraction& onset) const {
    for (const auto& run : runs) {
        if (run.onset <= onset && onset < run.onset + run.length) {
            return run;
        }
    }
    return std::nullopt;
}

bool Bar::hasGraceInTuplet() const {
    const bool wholeBar = wholeBarTupletRatio().has_value();
    Fraction onset;
    for (const auto& event : events) {
        if (event.grace) {
            if (wholeBar || tupletRun(onset)) {
                return true;
            }
        }
        onset = onset + event.length();
    }
    return false;
}

std::vector<InstrumentChange> Bar::instrumentChanges() const {
    return verbatim ? verbatim->instrumentChanges : std::vector<InstrumentChange>{};
}

bool Bar::hasMarkOnTiedContinuation() const {
    bool previousTied = false;
    bool seenTimed = false;
    for (const auto& event : events) {
        if (!event.duration) {
            continue;
        }
        if (seenTimed && previousTied && !event.marks.empty()) {
            return true;
        }
        seenTimed = true;
        previousTied = event.isTied();
    }
    return false;
}

std::vector<Event> Bar::leadingClefs() const {
    std::vector<Event> clefs;
    for (const auto& event : events) {
        if (!std::holds_alternative<EventKind::Clef>(event.kind().value)) {
            break;
        }
        clefs.push_back(event);
    }
    return clefs;
}

Bar Bar::droppingLeadingEvents() const {
    Bar copy = *this;
    copy.events.erase(copy.events.begin(), copy.events.begin() + static_cast<std::ptrdiff_t>(leadingClefs().size()));
    return copy;
}

bool Bar::sameMusic(const Bar& other) const {
    if (events == other.events && voices == other.voices && runs == other.runs && verbatim == other.verbatim) {
        return true;
    }
    Bar a = droppingLeadingEvents();
    Bar b = other.droppingLeadingEvents();
    a.number = 0;
    b.number = 0;
    return a == b;
}

} // namespace ondrel::sketch
