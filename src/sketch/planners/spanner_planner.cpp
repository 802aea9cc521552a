// Slurs, phrasing slurs, hairpins, text hairpins, beams, trill spans, glissandi and arpeggios.

#include "sketch/planners/mark_rules.hpp"

#include "sketch/text/integer_math.hpp"
#include "sketch/text/unicode_text.hpp"

#include <algorithm>

namespace ondrel::sketch {

namespace {

struct SpannerPair {
    std::string name;
    std::string start;
    std::string end;
};

SpannerPair spannerPair(SourceCommand::Spanner spanner) {
    using S = SourceCommand::Spanner;
    switch (spanner) {
    case S::slur: return {"slur", "(", ")"};
    case S::phrasingSlur: return {"phrasing slur", "\\(", "\\)"};
    case S::crescendo: return {"crescendo", "\\<", "\\!"};
    case S::decrescendo: return {"decrescendo", "\\>", "\\!"};
    case S::crescText: return {"cresc.", "\\cresc", "\\!"};
    case S::dimText: return {"dim.", "\\dim", "\\!"};
    case S::beam: return {"beam", "[", "]"};
    case S::trillSpan: return {"trill span", "\\startTrillSpan", "\\stopTrillSpan"};
    case S::glissando: return {"glissando", "\\glissando", ""};
    case S::arpeggio: return {"arpeggio", "\\arpeggio", ""};
    }
    return {"slur", "(", ")"};
}

std::string capitalised(const std::string& word) {
    if (word.empty()) return word;
    const auto boundaries = text::characterBoundaries(word);
    const std::size_t firstEnd = boundaries.size() > 1 ? boundaries[1] : word.size();
    return text::uppercased(std::string_view(word).substr(0, firstEnd)) + word.substr(firstEnd);
}

MarkRules::Mark singleMark(const char* command) {
    return MarkRules::Mark{{command}, std::nullopt, std::string(command), false};
}

std::string quotedSentence(const char* lead, const std::string& mark) { return lead + ("\"" + mark + "\"."); }

bool opensHairpin(const std::string& mark) {
    const auto spanner = MarkRules::spannerName(mark);
    return spanner == "\\<" || spanner == "\\>" || MarkRules::textHairpinStarts().contains(MarkRules::plainName(mark));
}

bool closesHairpin(const std::string& mark) {
    return MarkRules::spannerName(mark) == "\\!" || MarkRules::textHairpinEnds().contains(MarkRules::plainName(mark));
}

bool hasSpanner(const std::vector<std::string>& marks, const char* name) {
    return std::any_of(marks.begin(), marks.end(),
                       [&](const std::string& mark) { return MarkRules::spannerName(mark) == name; });
}

std::optional<IntRange> firstSpannerRange(const LocatedEvent& event, const std::vector<std::string>& marks,
                                          const std::function<bool(const std::string&)>& wanted) {
    for (std::size_t i = 0; i < marks.size() && i < event.event.marks.size(); ++i) {
        if (wanted(marks[i])) return event.event.marks[i];
    }
    return std::nullopt;
}

// Whether every accepted event is a quarter or shorter, reading the durations each event
// writes or inherits.
bool beamsShortNotes(const std::vector<LocatedEvent>& events, const Target& target, const InsertContext& context) {
    std::int64_t current = 4;
    for (const LocatedEvent& located : target.all) {
        if (located.event.duration) {
            const std::string written = context.slice(*located.event.duration);
            std::size_t digits = 0;
            while (digits < written.size() && written[digits] >= '0' && written[digits] <= '9') ++digits;
            if (digits > 0) {
                if (const auto number = parseDecimalDigits(std::string_view(written).substr(0, digits))) current = *number;
            }
        }
        const bool accepted = std::any_of(events.begin(), events.end(), [&](const LocatedEvent& event) {
            return event.event.range == located.event.range;
        });
        if (accepted && current <= 7) return false;
    }
    return true;
}

} // namespace

MarkRules::SlurState MarkRules::slurState(const std::vector<std::vector<std::string>>& marks) {
    if (marks.size() < 2) return SlurState{SlurState::Free{}};
    const char* lead = "Another slur is in the way: a note here already carries ";
    for (std::size_t i = 1; i + 1 < marks.size(); ++i) {
        for (const std::string& mark : marks[i]) {
            const auto spanner = spannerName(mark);
            if (spanner == "(" || spanner == ")") return SlurState{SlurState::Refused{quotedSentence(lead, mark)}};
        }
    }
    const bool opens = hasSpanner(marks.front(), "(");
    const bool closes = hasSpanner(marks.back(), ")");
    if (opens && closes) return SlurState{SlurState::Present{}};
    if (opens) return SlurState{SlurState::Refused{quotedSentence(lead, "(")}};
    if (closes) return SlurState{SlurState::Refused{quotedSentence(lead, ")")}};
    return SlurState{SlurState::Free{}};
}

MarkRules::HairpinState MarkRules::hairpinState(bool crescendo, const std::vector<std::vector<std::string>>& marks,
                                                const std::vector<std::vector<std::string>>& before) {
    if (marks.size() < 2) return HairpinState{HairpinState::Refused{"A hairpin needs two or more notes."}};
    const char* lead = "Another hairpin is in the way: a note here already carries ";
    for (std::size_t i = 1; i + 1 < marks.size(); ++i) {
        for (const std::string& mark : marks[i]) {
            const auto spanner = spannerName(mark);
            const std::string plain = plainName(mark);
            if (spanner == "\\<" || spanner == "\\>" || spanner == "\\!" || textHairpinStarts().contains(plain) ||
                textHairpinEnds().contains(plain)) {
                return HairpinState{HairpinState::Refused{quotedSentence(lead, mark)}};
            }
        }
    }
    const auto opener = std::find_if(marks.front().begin(), marks.front().end(), opensHairpin);
    if (opener != marks.front().end()) {
        const auto spanner = spannerName(*opener);
        if (spanner == "\\<" || spanner == "\\>") {
            if (hasSpanner(marks.back(), "\\!")) {
                const bool same = spanner == (crescendo ? "\\<" : "\\>");
                return same ? HairpinState{HairpinState::Same{}} : HairpinState{HairpinState::Opposite{}};
            }
        }
        return HairpinState{HairpinState::Refused{quotedSentence(lead, *opener)}};
    }
    std::optional<std::string> open;
    for (const auto& eventMarks : before) {
        if (std::any_of(eventMarks.begin(), eventMarks.end(), closesHairpin)) open.reset();
        for (auto it = eventMarks.rbegin(); it != eventMarks.rend(); ++it) {
            if (opensHairpin(*it)) {
                open = *it;
                break;
            }
        }
    }
    if (open && !std::any_of(marks.front().begin(), marks.front().end(), closesHairpin)) {
        return HairpinState{
            HairpinState::Refused{quotedSentence("A hairpin begun before these notes is still open: ", *open)}};
    }
    return HairpinState{HairpinState::Free{}};
}

std::optional<LocatedEvent> MarkRules::noteAfter(const LocatedEvent& event, const Target& target) {
    for (const LocatedEvent& located : target.all) {
        if (located.event.range.lowerBound <= event.event.range.lowerBound) continue;
        if (located.event.kind == EventMap::Kind::note || located.event.kind == EventMap::Kind::noteChord) return located;
    }
    return std::nullopt;
}

InsertPlan MarkRules::planGlissando(const std::vector<LocatedEvent>& events, const Target& target,
                                    const InsertContext& context) {
    const Mark mark = singleMark("\\glissando");
    if (target.isRange) {
        if (events.size() < 2) throw SourceRefusal("A glissando needs a selection of two or more notes.");
        return planToggledMark(mark, "Glissando", std::vector<LocatedEvent>(events.begin(), events.end() - 1), target,
                               context);
    }
    const LocatedEvent& note = events.front();
    const auto next = noteAfter(note, target);
    if (!next) throw SourceRefusal("A glissando needs a note after it.");
    if (context.parse.form && crossesRepeatOrEnding(*context.parse.form, note.bar, next->bar)) {
        throw SourceRefusal("A glissando cannot cross a repeat or an ending.");
    }
    return planToggledMark(mark, "Glissando", {note}, target, context);
}

InsertPlan MarkRules::planHairpin(bool crescendo, const LocatedEvent& first, const LocatedEvent& last,
                                  const std::vector<LocatedEvent>& events, const Target& target,
                                  const InsertContext& context) {
    const std::string name = crescendo ? "crescendo" : "decrescendo";
    const std::string start = crescendo ? "\\<" : "\\>";
    std::vector<std::vector<std::string>> run;
    std::vector<std::vector<std::string>> before;
    for (const LocatedEvent& located : target.all) {
        const std::int64_t at = located.event.range.lowerBound;
        if (at < first.event.range.lowerBound) {
            before.push_back(markTexts(located, context));
        } else if (at <= last.event.range.lowerBound) {
            run.push_back(markTexts(located, context));
        }
    }
    const HairpinState state = hairpinState(crescendo, run, before);
    if (const auto* refused = std::get_if<HairpinState::Refused>(&state.value)) throw SourceRefusal(refused->sentence);

    const std::vector<std::string> firstMarks = markTexts(first, context);
    const std::vector<std::string> lastMarks = markTexts(last, context);
    InsertPlan plan;
    plan.selection = InsertPlan::SelectionPlan::mapped();
    const auto startRange = firstSpannerRange(first, firstMarks, opensHairpin);
    if (std::holds_alternative<HairpinState::Same>(state.value)) {
        const auto endRange = firstSpannerRange(last, lastMarks, [](const std::string& mark) {
            return spannerName(mark) == "\\!";
        });
        if (startRange) plan.replacements.push_back(SourceReplacement{*startRange, ""});
        if (endRange) plan.replacements.push_back(SourceReplacement{*endRange, ""});
        plan.message = "Removed " + name + " from " + noteCount(events.size()) + ".";
        return plan;
    }
    if (std::holds_alternative<HairpinState::Opposite>(state.value)) {
        if (startRange) plan.replacements.push_back(SourceReplacement{*startRange, start});
        plan.expectations.push_back(InsertPlan::Expectation{first.eventID(), start});
        plan.message = capitalised(name) + " over " + noteCount(events.size()) + ".";
        return plan;
    }
    std::int64_t startAt = endOfNote(first);
    if (!firstMarks.empty()) {
        const std::size_t index = indexAfterLastDynamic(firstMarks);
        if (index < first.event.marks.size()) startAt = first.event.marks[index].lowerBound;
    }
    plan.replacements.push_back(SourceReplacement{IntRange{startAt, startAt}, start});
    plan.expectations.push_back(InsertPlan::Expectation{first.eventID(), start});
    if (!hasSpanner(lastMarks, "\\!")) {
        const std::size_t index = hairpinStartIndex(lastMarks);
        const std::int64_t endAt = index < last.event.marks.size() ? last.event.marks[index].lowerBound : endOfNote(last);
        plan.replacements.push_back(SourceReplacement{IntRange{endAt, endAt}, "\\!"});
        plan.expectations.push_back(InsertPlan::Expectation{last.eventID(), "\\!"});
    }
    plan.message = capitalised(name) + " over " + noteCount(events.size()) + ".";
    return plan;
}

InsertPlan MarkRules::planSpanner(SourceCommand::Spanner spanner, const std::vector<LocatedEvent>& events,
                                  const Target& target, const InsertContext& context) {
    using S = SourceCommand::Spanner;
    if (spanner == S::glissando) return planGlissando(events, target, context);
    if (spanner == S::arpeggio) return planToggledMark(singleMark("\\arpeggio"), "Arpeggio", events, target, context);

    const SpannerPair pair = spannerPair(spanner);
    if (!target.isRange || events.size() < 2) {
        throw SourceRefusal("A " + pair.name + " needs a selection of two or more notes.");
    }
    const LocatedEvent& first = events.front();
    const LocatedEvent& last = events.back();
    if (context.parse.form && crossesRepeatOrEnding(*context.parse.form, first.bar, last.bar)) {
        throw SourceRefusal("A " + pair.name + " cannot cross a repeat or an ending.");
    }
    const std::vector<std::string> lastMarks = markTexts(last, context);
    if (spanner == S::slur) {
        std::vector<std::vector<std::string>> marks;
        for (const LocatedEvent& event : events) marks.push_back(markTexts(event, context));
        const SlurState state = slurState(marks);
        if (const auto* refused = std::get_if<SlurState::Refused>(&state.value)) throw SourceRefusal(refused->sentence);
        if (std::holds_alternative<SlurState::Present>(state.value)) {
            InsertPlan plan;
            const auto opening = firstSpannerRange(first, marks.front(), [](const std::string& mark) {
                return spannerName(mark) == "(";
            });
            const auto closing = firstSpannerRange(last, lastMarks, [](const std::string& mark) {
                return spannerName(mark) == ")";
            });
            if (opening) plan.replacements.push_back(SourceReplacement{*opening, ""});
            if (closing) plan.replacements.push_back(SourceReplacement{*closing, ""});
            plan.message = "Removed slur from " + std::to_string(events.size()) + " notes.";
            return plan;
        }
    }
    if (spanner == S::crescendo || spanner == S::decrescendo) {
        return planHairpin(spanner == S::crescendo, first, last, events, target, context);
    }
    if (spanner == S::beam && !beamsShortNotes(events, target, context)) {
        throw SourceRefusal("A beam needs notes shorter than a quarter.");
    }
    std::int64_t endAt = endOfNote(last);
    if (spanner == S::slur) {
        for (std::size_t i = 0; i < lastMarks.size() && i < last.event.marks.size(); ++i) {
            if (lastMarks[i] == "(") {
                endAt = last.event.marks[i].lowerBound;
                break;
            }
        }
    }
    InsertPlan plan;
    const std::int64_t startAt = endOfNote(first);
    plan.replacements.push_back(SourceReplacement{IntRange{startAt, startAt}, pair.start});
    plan.replacements.push_back(SourceReplacement{IntRange{endAt, endAt}, pair.end});
    plan.expectations.push_back(InsertPlan::Expectation{first.eventID(), pair.start});
    plan.expectations.push_back(InsertPlan::Expectation{last.eventID(), pair.end});
    plan.message = capitalised(pair.name) + " over " + std::to_string(events.size()) + " notes.";
    return plan;
}

} // namespace ondrel::sketch
