#include "sketch/planners/editorial_planner.hpp"

#include "sketch/model/event.hpp"
#include "sketch/values/note_name.hpp"
#include "sketch/values/mark_text.hpp"
#include "sketch/text/unicode_text.hpp"

#include <algorithm>

namespace ondrel::sketch {

namespace {

bool isNoteOrChord(EventMap::Kind kind) { return kind == EventMap::Kind::note || kind == EventMap::Kind::noteChord; }

// Whether the command takes an event of a notes variable.
bool editorialTakes(SourceCommand::Editorial command, const LocatedEvent& event) {
    if (event.trackKind != TrackKind::notes) return false;
    using E = SourceCommand::Editorial;
    switch (command) {
    case E::parenthesiseMarks: return isNoteOrChord(event.event.kind) || !event.event.marks.empty();
    case E::parenthesiseNote:
    case E::cautionaryAccidental: return isNoteOrChord(event.event.kind);
    case E::remark: return isNoteOrChord(event.event.kind) || event.event.kind == EventMap::Kind::rest;
    }
    return false;
}

std::string countedNoun(std::size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

} // namespace

InsertPlan EditorialPlanner::plan(SourceCommand::Editorial command, const InsertContext& context) {
    const Target target = context.target();
    if (target.trackKind == TrackKind::chords) throw SourceRefusal("Chord names carry no marks.");
    std::vector<LocatedEvent> kept;
    for (const LocatedEvent& event : target.selected) {
        if (editorialTakes(command, event)) kept.push_back(event);
    }
    if (kept.empty()) throw SourceRefusal("Put the cursor on a note.");
    using E = SourceCommand::Editorial;
    switch (command) {
    case E::parenthesiseMarks: return parenthesiseMarks(kept, context);
    case E::parenthesiseNote: return parenthesiseNotes(kept, context);
    case E::cautionaryAccidental: return cautionaryAccidentals(kept, context);
    case E::remark: return remark(kept.front(), context);
    }
    throw SourceRefusal("Put the cursor on a note.");
}

std::optional<std::string> EditorialPlanner::disabledReason(SourceCommand::Editorial command,
                                                            const InsertContext& context) {
    const auto variable = context.parse.sourceMap.variable(context.selection.lowerBound);
    const auto kind = variable ? variable->trackKind() : std::nullopt;
    if (!kind) return "Put the cursor in a track.";
    if (*kind == TrackKind::drums) return "Editorial marks go on notes.";
    if (*kind == TrackKind::chords) return "Chord names carry no marks.";
    Target target;
    try {
        target = context.target();
    } catch (const SourceRefusal& refusal) {
        return refusal.reason;
    }
    const bool available = std::any_of(target.selected.begin(), target.selected.end(),
                                       [&](const LocatedEvent& event) { return editorialTakes(command, event); });
    if (available) return std::nullopt;
    return "Put the cursor on a note.";
}

std::optional<IntRange> EditorialPlanner::parenthesizeCommand(const LocatedEvent& event,
                                                              const InsertContext& context) {
    if (!event.event.lead) return std::nullopt;
    const IntRange lead = *event.event.lead;
    const std::u16string word = u"\\parenthesize";
    const std::u16string& units = context.units();
    const std::int64_t from = std::clamp<std::int64_t>(lead.lowerBound, 0, context.length());
    const std::int64_t to = std::clamp<std::int64_t>(lead.upperBound, from, context.length());
    const std::u16string_view inLead = std::u16string_view(units).substr(static_cast<std::size_t>(from),
                                                                         static_cast<std::size_t>(to - from));
    const std::size_t found = inLead.find(word);
    if (found == std::u16string_view::npos) return std::nullopt;
    const std::int64_t start = from + static_cast<std::int64_t>(found);
    std::int64_t end = start + static_cast<std::int64_t>(word.size());
    if (end < to && units[static_cast<std::size_t>(end)] == u' ') ++end;
    return IntRange{start, end};
}

InsertPlan EditorialPlanner::parenthesiseMarks(const std::vector<LocatedEvent>& events, const InsertContext& context) {
    struct Marked {
        const LocatedEvent* event;
        std::vector<std::pair<IntRange, std::string>> marks;
    };
    std::vector<Marked> marked;
    for (const LocatedEvent& event : events) {
        Marked entry{&event, {}};
        for (const IntRange& range : event.event.marks) {
            std::string text = context.slice(range);
            if (Event::tremoloFromMark(text)) continue;
            entry.marks.emplace_back(range, std::move(text));
        }
        if (!entry.marks.empty()) marked.push_back(std::move(entry));
    }
    if (marked.empty()) throw SourceRefusal("None of those notes carries a mark.");
    bool allInParentheses = true;
    for (const Marked& entry : marked) {
        for (const auto& mark : entry.marks) allInParentheses = allInParentheses && markWithoutTweaks(mark.second).parenthesized;
    }
    InsertPlan plan;
    for (const Marked& entry : marked) {
        for (const auto& [range, text] : entry.marks) {
            std::string replaced;
            if (allInParentheses) {
                replaced = markWithoutTweaks(text).text;
            } else {
                if (markWithoutTweaks(text).parenthesized) continue;
                replaced = parenthesizedMark(text);
            }
            plan.replacements.push_back(SourceReplacement{range, replaced});
            plan.expectations.push_back(InsertPlan::Expectation{entry.event->eventID(), replaced});
        }
    }
    const std::size_t count = plan.replacements.size();
    plan.message = allInParentheses ? "Took the parentheses off " + countedNoun(count, "mark", "marks") + "."
                                    : "Put " + countedNoun(count, "mark", "marks") + " in parentheses.";
    return plan;
}

InsertPlan EditorialPlanner::parenthesiseNotes(const std::vector<LocatedEvent>& events, const InsertContext& context) {
    std::vector<std::optional<IntRange>> found;
    for (const LocatedEvent& event : events) found.push_back(parenthesizeCommand(event, context));
    InsertPlan plan;
    if (std::any_of(found.begin(), found.end(), [](const auto& range) { return !range; })) {
        for (std::size_t i = 0; i < events.size(); ++i) {
            if (found[i]) continue;
            const std::int64_t at = events[i].event.head.lowerBound;
            plan.replacements.push_back(SourceReplacement{IntRange{at, at}, "\\parenthesize "});
        }
        plan.message = "Put " + countedNoun(plan.replacements.size(), "note", "notes") + " in parentheses.";
        return plan;
    }
    for (const auto& range : found) plan.replacements.push_back(SourceReplacement{*range, ""});
    plan.message = "Took the parentheses off " + countedNoun(events.size(), "note", "notes") + ".";
    return plan;
}

InsertPlan EditorialPlanner::cautionaryAccidentals(const std::vector<LocatedEvent>& events,
                                                   const InsertContext& context) {
    std::vector<Word> words;
    for (const LocatedEvent& event : events) {
        for (const IntRange& range : event.event.pitches) {
            std::string text = context.slice(range);
            if (text.ends_with('!')) continue;
            const bool shown = text.ends_with('?');
            if (shown) text.pop_back();
            const auto name = NoteName::parse(text);
            if (!name || name->letter < 0 || name->letter > 6 || name->accidental < -4 || name->accidental > 4 ||
                name->accidental == 0) {
                continue;
            }
            words.push_back(Word{range, shown});
        }
    }
    if (words.empty()) throw SourceRefusal("None of those notes has an accidental to show.");
    InsertPlan plan;
    if (std::all_of(words.begin(), words.end(), [](const Word& word) { return word.shown; })) {
        for (const Word& word : words) {
            plan.replacements.push_back(SourceReplacement{IntRange{word.range.upperBound - 1, word.range.upperBound}, ""});
        }
        plan.message = "Took the cautionary form off " + countedNoun(words.size(), "accidental", "accidentals") + ".";
        return plan;
    }
    for (const Word& word : words) {
        if (word.shown) continue;
        plan.replacements.push_back(SourceReplacement{IntRange{word.range.upperBound, word.range.upperBound}, "?"});
    }
    plan.message = "Showed " + countedNoun(plan.replacements.size(), "accidental", "accidentals") + " as cautionary.";
    return plan;
}

InsertPlan EditorialPlanner::remark(const LocatedEvent& event, const InsertContext& context) {
    const std::string_view typed = context.input ? text::trimmedWhiteSpace(*context.input) : std::string_view();
    if (typed.empty()) throw SourceRefusal("Enter the remark's text first.");
    if (event.event.lead && context.slice(*event.event.lead).find("\\footnote") != std::string::npos) {
        throw SourceRefusal("That note already has a remark; change its text in the file.");
    }
    const std::string inserted = "\\footnote #'(0 . 3) \"" + escapeMarkupText(typed) + "\" ";
    const auto parenthesize = parenthesizeCommand(event, context);
    const std::int64_t at = parenthesize ? parenthesize->lowerBound : event.event.head.lowerBound;
    InsertPlan plan;
    plan.replacements.push_back(SourceReplacement{IntRange{at, at}, inserted});
    plan.message = "Remark on the note.";
    return plan;
}

} // namespace ondrel::sketch
