// Marks followed across bars: span openers and closers that do not pair up within a track,
// hairpins that never end, and chord pitches tied to an event that does not hold them.

#include "sketch/validation/validator.hpp"

#include "sketch/values/mark_text.hpp"
#include "sketch/text/unicode_text.hpp"

#include <algorithm>
#include <set>

namespace ondrel::sketch {

namespace {

bool isDirectionChar(char c) { return c == '-' || c == '^' || c == '_'; }

// The word a mark is paired by: the span token or command it carries, without its
// direction sign, tweaks or \parenthesize.
std::string spanKey(const std::string& mark) {
    const std::string s = markWithoutTweaks(mark).text;
    if (s.size() > 1 && isDirectionChar(s[0]) && s[1] == '\\') return s.substr(1);
    const std::string t = markWithoutTweaks(s).text;
    if (spanMarkTokens().contains(t)) return t;
    if (t.size() > 1 && isDirectionChar(t[0]) && spanMarkTokens().contains(std::string_view(t).substr(1))) {
        return t.substr(1);
    }
    return s;
}

bool endsHairpin(const std::string& key) {
    if (key == "\\!") return true;
    if (key.size() < 2 || key[0] != '\\') return false;
    const std::string_view word = std::string_view(key).substr(1);
    return dynamicMarkNames().contains(word) || hairpinEndWords().contains(word);
}

struct OpenSpan {
    IntRange range;
    std::int64_t bar = 0;
    std::string place;
};

bool isScanSpace(char16_t unit) { return unit == u' ' || unit == u'\t' || unit == u'\n' || unit == u'\r'; }

bool standsAt(std::u16string_view units, std::size_t at, std::string_view word) {
    if (at > units.size() || units.size() - at < word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (units[at + i] != static_cast<char16_t>(static_cast<unsigned char>(word[i]))) return false;
    }
    return true;
}

std::size_t skipSpaces(std::u16string_view units, std::size_t at) {
    while (at < units.size() && isScanSpace(units[at])) ++at;
    return at;
}

// The span tokens inside one stretch of grace music, strings skipped.
void graceSpanTokens(std::u16string_view units, std::size_t from, std::size_t to, std::int64_t base,
                     std::vector<Validator::SpanMark>& into) {
    std::size_t at = from;
    while (at < to) {
        if (units[at] == u'"') {
            ++at;
            while (at < to && units[at] != u'"') at += units[at] == u'\\' ? 2 : 1;
            ++at;
            continue;
        }
        bool found = false;
        for (std::string_view token : Validator::spanTokens()) {
            if (!standsAt(units, at, token) || at + token.size() > to) continue;
            const auto start = base + static_cast<std::int64_t>(at);
            into.emplace_back(std::string(token), IntRange{start, start + static_cast<std::int64_t>(token.size())});
            at += token.size();
            found = true;
            break;
        }
        if (!found) ++at;
    }
}

} // namespace

const std::vector<Validator::SpanPair>& Validator::spanPairs() {
    static const std::vector<SpanPair> pairs{
        {"(", ")", "slur"},
        {"\\(", "\\)", "phrasing slur"},
        {"\\startTrillSpan", "\\stopTrillSpan", "trill span"},
        {"\\startTextSpan", "\\stopTextSpan", "text span"},
    };
    return pairs;
}

const std::vector<std::string_view>& Validator::graceCommands() {
    static const std::vector<std::string_view> commands{"\\grace", "\\acciaccatura", "\\appoggiatura",
                                                        "\\slashedGrace", "\\afterGrace"};
    return commands;
}

const std::vector<std::string_view>& Validator::spanTokens() {
    static const std::vector<std::string_view> tokens{"\\startTrillSpan", "\\stopTrillSpan", "\\startTextSpan",
                                                      "\\stopTextSpan", "\\(", "\\)", "(", ")"};
    return tokens;
}

std::size_t Validator::argumentEnd(std::size_t at, std::u16string_view units) {
    if (at >= units.size()) return at;
    if (units[at] == u'{') {
        std::int64_t depth = 0;
        for (std::size_t i = at; i < units.size(); ++i) {
            if (units[i] == u'{') ++depth;
            if (units[i] == u'}' && --depth == 0) return i + 1;
        }
        return units.size();
    }
    while (at < units.size() && !isScanSpace(units[at]) && units[at] != u'}') ++at;
    return at;
}

std::vector<Validator::SpanMark> Validator::spanMarks(const CheckedBar& checked, std::string_view text,
                                                     std::optional<std::u16string>* units) {
    std::vector<SpanMark> marks;
    const std::vector<Event>& events = checked.bar.events;
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (events[i].marks.empty()) continue;
        const auto map = std::find_if(checked.map.events.begin(), checked.map.events.end(),
                                      [&](const EventMap& m) { return m.index == static_cast<std::int64_t>(i); });
        if (map == checked.map.events.end() || map->marks.size() != events[i].marks.size()) continue;
        for (std::size_t k = 0; k < map->marks.size(); ++k) marks.emplace_back(events[i].marks[k], map->marks[k]);
    }

    const std::optional<IntRange>& textRange = checked.map.textRange;
    // Only bars kept as written are scanned.
    const bool scanned = !checked.inUse && checked.bar.verbatim && textRange && textRange->lowerBound >= 0 &&
                         textRange->lowerBound <= textRange->upperBound;
    std::optional<std::u16string> ownUnits;
    if (units == nullptr) units = &ownUnits;
    if (scanned && !*units) *units = text::toUtf16(text);
    const std::u16string_view whole = scanned ? std::u16string_view(**units) : std::u16string_view();
    const auto lower = scanned ? static_cast<std::size_t>(textRange->lowerBound) : 0;
    // A bar that starts inside a surrogate pair has no text of its own to scan.
    const bool startsInsidePair = lower < whole.size() && (whole[lower] & 0xFC00) == 0xDC00;
    if (scanned && static_cast<std::size_t>(textRange->upperBound) <= whole.size() && !startsInsidePair) {
        // The commands are looked for within the bar, but grace music left open runs on to
        // the end of the text: the units go that far.
        const std::u16string_view view = whole.substr(lower);
        const auto barEnd = static_cast<std::size_t>(textRange->upperBound - textRange->lowerBound);
        std::size_t f = 0;
        while (f < barEnd) {
            const auto command = view[f] != u'\\'
                                     ? graceCommands().end()
                                     : std::find_if(graceCommands().begin(), graceCommands().end(),
                                                    [&](std::string_view word) { return standsAt(view, f, word); });
            if (command == graceCommands().end()) {
                ++f;
                continue;
            }
            std::size_t at = skipSpaces(view, f + command->size());
            if (*command == "\\afterGrace") {
                std::size_t run = at;
                while (run < view.size() && ((view[run] >= u'0' && view[run] <= u'9') || view[run] == u'/')) ++run;
                if (run > at && run < view.size() &&
                    (isScanSpace(view[run]) || view[run] == u'<' || view[run] == u'\\' || view[run] == u'{')) {
                    at = run;
                }
                at = skipSpaces(view, at);
                at = skipSpaces(view, argumentEnd(at, view));
            }
            const std::size_t end = argumentEnd(at, view);
            graceSpanTokens(view, at, end, textRange->lowerBound, marks);
            f = std::max(end, f + 1);
        }
    }

    std::stable_sort(marks.begin(), marks.end(), [](const SpanMark& a, const SpanMark& b) {
        return a.second.lowerBound < b.second.lowerBound;
    });
    return marks;
}

std::vector<Finding> Validator::spanFindings(const Song& song, const ParseResult& result, const CheckedTable& checked) {
    std::vector<Finding> findings;
    const LineTable& lines = result.sourceMap.lineTable;
    std::optional<std::u16string> units;
    for (const Track& track : song.tracks) {
        const auto entry = checked.find(track.variableName);
        if (entry == checked.end()) continue;
        const std::string& name = track.variableName;
        auto raise = [&](std::string message, IntRange range, std::int64_t bar) {
            findings.emplace_back(lines.line(range.lowerBound), bar, std::move(message), Severity::warning,
                                  FindingCode::unbalancedMark, range, name);
        };
        std::vector<std::vector<OpenSpan>> open(spanPairs().size());
        std::optional<OpenSpan> hairpin;
        for (const CheckedBar& bar : entry->second) {
            const std::int64_t n = bar.bar.number;
            for (const auto& [mark, range] : spanMarks(bar, result.text, &units)) {
                const std::string key = spanKey(mark);
                for (std::size_t kind = 0; kind < spanPairs().size(); ++kind) {
                    const SpanPair& pair = spanPairs()[kind];
                    if (key == pair.opener) {
                        open[kind].push_back(OpenSpan{range, n, bar.place});
                    } else if (key == pair.closer) {
                        if (open[kind].empty()) {
                            raise(name + ": the " + std::string(pair.name) + " closer " + mark + " in " + bar.place +
                                      " has no opener.",
                                  range, n);
                        } else {
                            open[kind].pop_back();
                        }
                    }
                }
                if (key == "\\<" || key == "\\>") {
                    hairpin = OpenSpan{range, n, bar.place};
                } else if (endsHairpin(key)) {
                    hairpin.reset();
                }
            }
        }
        for (std::size_t kind = 0; kind < spanPairs().size(); ++kind) {
            const SpanPair& pair = spanPairs()[kind];
            for (const OpenSpan& span : open[kind]) {
                raise(name + ": the " + std::string(pair.name) + " opened by " + std::string(pair.opener) + " in " +
                          span.place + " is never closed.",
                      span.range, span.bar);
            }
        }
        if (hairpin) {
            raise(name + ": the hairpin in " + hairpin->place + " is never ended by \\! or a dynamic.", hairpin->range,
                  hairpin->bar);
        }
    }
    std::stable_sort(findings.begin(), findings.end(), [](const Finding& a, const Finding& b) {
        return a.range->lowerBound < b.range->lowerBound;
    });
    return collapseRepeats(std::move(findings));
}

std::vector<Finding> Validator::tieFindings(const Song& song, const ParseResult& result, const CheckedTable& checked) {
    std::vector<Finding> findings;
    for (const Track& track : song.tracks) {
        if (track.kind != Track::Kind::notes) continue;
        const bool hasPitchTies = std::any_of(track.bars.begin(), track.bars.end(), [](const Bar& bar) {
            return std::any_of(bar.events.begin(), bar.events.end(),
                               [](const Event& event) { return !event.pitchTies.empty(); });
        });
        const auto entry = checked.find(track.variableName);
        if (!hasPitchTies || entry == checked.end()) continue;
        const std::string& name = track.variableName;

        struct Timed {
            const Event* event;
            std::size_t position;
            const CheckedBar* bar;
        };
        std::vector<Timed> sequence;
        for (const CheckedBar& bar : entry->second) {
            for (std::size_t i = 0; i < bar.bar.events.size(); ++i) {
                if (bar.bar.events[i].duration) sequence.push_back(Timed{&bar.bar.events[i], i, &bar});
            }
        }
        for (std::size_t s = 0; s < sequence.size(); ++s) {
            const Event& event = *sequence[s].event;
            const auto* chord = std::get_if<EventKind::NoteChord>(&event.kind().value);
            if (event.pitchTies.empty() || chord == nullptr) continue;
            std::set<std::int64_t> held;
            if (s + 1 < sequence.size()) {
                if (const auto next = sequence[s + 1].event->kind().pitches()) {
                    for (const Pitch& pitch : *next) held.insert(pitch.slot());
                }
            }
            const CheckedBar& bar = *sequence[s].bar;
            const auto map = std::find_if(bar.map.events.begin(), bar.map.events.end(), [&](const EventMap& m) {
                return m.index == static_cast<std::int64_t>(sequence[s].position);
            });
            for (std::size_t q = 0; q < chord->pitches.size() && q < event.pitchTies.size(); ++q) {
                const Pitch& pitch = chord->pitches[q];
                if (!event.pitchTies[q] || held.contains(pitch.slot())) continue;
                const std::string pitchName = Pitch::vdName(pitch.letter, pitch.accidental, pitch.octave - 3).value_or("c");
                const IntRange range =
                    map != bar.map.events.end() && map->pitches.size() > q ? map->pitches[q] : bar.map.range;
                findings.emplace_back(result.sourceMap.lineTable.line(range.lowerBound), bar.bar.number,
                                      name + ": the " + pitchName + " tied in " + bar.place +
                                          " is not held by the next event, so the tie goes to nothing.",
                                      Severity::warning, FindingCode::general, range, name);
            }
        }
    }
    return findings;
}

} // namespace ondrel::sketch
