// The mark table and the planners of articulations, fermatas, ornaments and dynamics.

#include "sketch/planners/mark_rules.hpp"

#include "sketch/values/mark_text.hpp"
#include "sketch/text/unicode_text.hpp"

#include <algorithm>

namespace ondrel::sketch {

namespace {

using KeySet = std::set<std::string, std::less<>>;

MarkRules::Mark shorthandMark(const char* shorthand, const char* command) {
    return MarkRules::Mark{KeySet{shorthand, command}, std::string(shorthand), std::nullopt, true};
}

MarkRules::Mark commandMark(const std::string& command, bool directed = true) {
    return MarkRules::Mark{KeySet{command}, std::nullopt, command, directed};
}

bool hasDirectionPrefix(std::string_view text) {
    return !text.empty() && (text.front() == '-' || text.front() == '^' || text.front() == '_');
}

std::size_t characterCountOf(std::string_view text) { return text::characterCount(text); }

bool anyKey(const std::vector<std::string>& marks, const KeySet& keys) {
    return std::any_of(marks.begin(), marks.end(),
                       [&](const std::string& mark) { return keys.contains(MarkRules::plainName(mark)); });
}

} // namespace

std::string MarkRules::Mark::text(SourceDirection direction) const {
    if (!directed) return command.value_or("");
    if (shorthand) {
        switch (direction) {
        case SourceDirection::neutral: return "-" + *shorthand;
        case SourceDirection::above: return "^" + *shorthand;
        case SourceDirection::below: return "_" + *shorthand;
        }
    }
    const std::string written = command.value_or("");
    switch (direction) {
    case SourceDirection::above: return "^" + written;
    case SourceDirection::below: return "_" + written;
    case SourceDirection::neutral: break;
    }
    return written;
}

MarkRules::Reached MarkRules::reached(EventMap::Kind kind) {
    switch (kind) {
    case EventMap::Kind::note: return Reached::note;
    case EventMap::Kind::noteChord: return Reached::noteChord;
    case EventMap::Kind::drums: return Reached::drumHit;
    case EventMap::Kind::rest: return Reached::rest;
    default: return Reached::other;
    }
}

MarkRules::Mark MarkRules::articulationMark(SourceCommand::Articulation articulation) {
    using A = SourceCommand::Articulation;
    switch (articulation) {
    case A::staccato: return shorthandMark(".", "\\staccato");
    case A::staccatissimo: return shorthandMark("!", "\\staccatissimo");
    case A::tenuto: return shorthandMark("-", "\\tenuto");
    case A::accent: return shorthandMark(">", "\\accent");
    case A::marcato: return shorthandMark("^", "\\marcato");
    case A::portato: return shorthandMark("_", "\\portato");
    case A::fermata: return commandMark("\\fermata");
    case A::shortFermata: return commandMark("\\shortfermata");
    case A::longFermata: return commandMark("\\longfermata");
    case A::veryLongFermata: return commandMark("\\verylongfermata");
    }
    return commandMark("\\fermata");
}

MarkRules::Mark MarkRules::ornamentMark(SourceCommand::Ornament ornament) {
    using O = SourceCommand::Ornament;
    switch (ornament) {
    case O::trill: return commandMark("\\trill");
    case O::plus: return shorthandMark("+", "\\stopped");
    case O::prall: return commandMark("\\prall");
    case O::mordent: return commandMark("\\mordent");
    case O::turn: return commandMark("\\turn");
    case O::reverseTurn: return commandMark("\\reverseturn");
    case O::prallprall: return commandMark("\\prallprall");
    case O::prallup: return commandMark("\\prallup");
    case O::upprall: return commandMark("\\upprall");
    case O::downprall: return commandMark("\\downprall");
    case O::prallmordent: return commandMark("\\prallmordent");
    }
    return commandMark("\\trill");
}

MarkRules::Mark MarkRules::dynamicMark(SourceCommand::Dynamic dynamic) {
    return commandMark("\\" + rawValue(dynamic), false);
}

const std::vector<MarkRules::Mark>& MarkRules::ornamentMarks() {
    static const std::vector<Mark> marks = [] {
        std::vector<Mark> list;
        for (const auto ornament : allCases<SourceCommand::Ornament>()) list.push_back(ornamentMark(ornament));
        for (const char* extra : {"\\upmordent", "\\downmordent", "\\lineprall", "\\pralldown"}) {
            list.push_back(commandMark(extra));
        }
        return list;
    }();
    return marks;
}

const std::vector<MarkRules::Mark>& MarkRules::fermataMarks() {
    static const std::vector<Mark> marks = [] {
        using A = SourceCommand::Articulation;
        return std::vector<Mark>{articulationMark(A::fermata), articulationMark(A::shortFermata),
                                 articulationMark(A::longFermata), articulationMark(A::veryLongFermata)};
    }();
    return marks;
}

KeySet MarkRules::commands(const KeySet& names) {
    KeySet result;
    for (const std::string& name : names) result.insert("\\" + name);
    return result;
}

const KeySet& MarkRules::dynamicCommands() {
    static const KeySet set = commands(dynamicMarkNames());
    return set;
}

const KeySet& MarkRules::textHairpinStarts() {
    static const KeySet set{"\\cresc", "\\decresc", "\\dim"};
    return set;
}

const KeySet& MarkRules::textHairpinEnds() {
    static const KeySet set{"\\endcresc", "\\enddecresc", "\\enddim"};
    return set;
}

std::string MarkRules::plainName(std::string_view mark) {
    std::string bare = markWithoutTweaks(mark).text;
    if (characterCountOf(bare) > 1 && hasDirectionPrefix(bare)) bare.erase(0, 1);
    return bare;
}

std::optional<std::string> MarkRules::spannerName(std::string_view mark) {
    const std::string bare = markWithoutTweaks(mark).text;
    if (spanMarkTokens().contains(bare)) return bare;
    if (characterCountOf(bare) > 1 && hasDirectionPrefix(bare)) {
        std::string rest = bare.substr(1);
        if (spanMarkTokens().contains(rest)) return rest;
    }
    return std::nullopt;
}

std::vector<std::string> MarkRules::markTexts(const LocatedEvent& event, const InsertContext& context) {
    std::vector<std::string> texts;
    texts.reserve(event.event.marks.size());
    for (const IntRange& range : event.event.marks) texts.push_back(context.slice(range));
    return texts;
}

std::optional<IntRange> MarkRules::firstMarkRange(const LocatedEvent& event, const KeySet& keys,
                                                  const InsertContext& context) {
    for (const IntRange& range : event.event.marks) {
        if (keys.contains(plainName(context.slice(range)))) return range;
    }
    return std::nullopt;
}

MarkRules::FamilyState MarkRules::familyState(const std::vector<std::string>& marks, const KeySet& keys,
                                              Family family) {
    if (anyKey(marks, keys)) return FamilyState{FamilyState::Present{}};
    const auto isKeyOf = [](const std::vector<Mark>& table, const std::string& name) {
        return std::any_of(table.begin(), table.end(), [&](const Mark& mark) { return mark.keys.contains(name); });
    };
    std::vector<std::size_t> indices;
    for (std::size_t i = 0; i < marks.size(); ++i) {
        const std::string name = plainName(marks[i]);
        std::optional<Family> classed;
        if (isKeyOf(ornamentMarks(), name)) {
            classed = Family::ornament;
        } else if (isKeyOf(fermataMarks(), name)) {
            classed = Family::fermata;
        } else if (dynamicCommands().contains(name)) {
            classed = Family::dynamic;
        }
        if (classed == family) indices.push_back(i);
    }
    if (indices.empty()) return FamilyState{FamilyState::Absent{}};
    return FamilyState{FamilyState::Replace{indices.front(), std::vector<std::size_t>(indices.begin() + 1, indices.end())}};
}

std::size_t MarkRules::hairpinStartIndex(const std::vector<std::string>& marks) {
    for (std::size_t i = 0; i < marks.size(); ++i) {
        const auto spanner = spannerName(marks[i]);
        if (spanner == "\\<" || spanner == "\\>" || textHairpinStarts().contains(plainName(marks[i]))) return i;
    }
    return marks.size();
}

std::size_t MarkRules::indexAfterLastDynamic(const std::vector<std::string>& marks) {
    for (std::size_t i = marks.size(); i > 0; --i) {
        const std::string name = plainName(marks[i - 1]);
        if (name.size() > 1 && name.front() == '\\' && dynamicMarkNames().contains(std::string_view(name).substr(1))) {
            return i;
        }
    }
    return marks.size();
}

std::size_t MarkRules::slurStartIndex(const std::vector<std::string>& marks) {
    for (std::size_t i = 0; i < marks.size(); ++i) {
        if (spannerName(marks[i]) == "(") return i;
    }
    return marks.size();
}

std::int64_t MarkRules::endOfNote(const LocatedEvent& event) {
    std::int64_t end = event.event.head.upperBound;
    if (event.event.duration) end = std::max(end, event.event.duration->upperBound);
    if (!event.event.marks.empty()) end = std::max(end, event.event.marks.back().upperBound);
    return end;
}

std::string MarkRules::noteCount(std::size_t count) {
    return count == 1 ? "1 note" : std::to_string(count) + " notes";
}

InsertPlan::SelectionPlan MarkRules::markSelection(const Target& target) {
    if (target.isRange || target.selected.empty()) return InsertPlan::SelectionPlan::mapped();
    return InsertPlan::SelectionPlan::nextNote(target.selected.back().eventID());
}

namespace {

SourceReplacement removal(IntRange range) { return SourceReplacement{range, ""}; }

SourceReplacement insertion(std::int64_t at, std::string text) {
    return SourceReplacement{IntRange{at, at}, std::move(text)};
}

} // namespace

InsertPlan MarkRules::planToggledMark(const Mark& mark, const std::string& title,
                                      const std::vector<LocatedEvent>& events, const Target& target,
                                      const InsertContext& context) {
    const std::string text = mark.text(context.direction);
    InsertPlan plan;
    plan.selection = markSelection(target);
    std::vector<std::optional<IntRange>> carried;
    for (const LocatedEvent& event : events) carried.push_back(firstMarkRange(event, mark.keys, context));
    if (std::all_of(carried.begin(), carried.end(), [](const auto& range) { return range.has_value(); })) {
        for (const auto& range : carried) plan.replacements.push_back(removal(*range));
        plan.message = "Removed " + text::lowercased(title) + " from " + noteCount(events.size()) + ".";
        return plan;
    }
    std::size_t inserted = 0;
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (carried[i]) continue;
        plan.replacements.push_back(insertion(endOfNote(events[i]), text));
        plan.expectations.push_back(InsertPlan::Expectation{events[i].eventID(), text});
        ++inserted;
    }
    plan.message = title + " on " + noteCount(inserted) + ".";
    return plan;
}

InsertPlan MarkRules::planFamilyMark(const Mark& mark, Family family, const std::string& title,
                                     const std::vector<LocatedEvent>& events, const Target& target,
                                     const InsertContext& context) {
    const std::string text = mark.text(context.direction);
    InsertPlan plan;
    plan.selection = markSelection(target);
    std::vector<std::vector<std::string>> marks;
    for (const LocatedEvent& event : events) marks.push_back(markTexts(event, context));
    if (std::all_of(marks.begin(), marks.end(), [&](const auto& list) { return anyKey(list, mark.keys); })) {
        for (std::size_t i = 0; i < events.size(); ++i) {
            for (std::size_t m = 0; m < marks[i].size(); ++m) {
                if (mark.keys.contains(plainName(marks[i][m]))) plan.replacements.push_back(removal(events[i].event.marks[m]));
            }
        }
        plan.message = "Removed " + text::lowercased(title) + " from " + noteCount(events.size()) + ".";
        return plan;
    }
    std::size_t changed = 0;
    for (std::size_t i = 0; i < events.size(); ++i) {
        const FamilyState state = familyState(marks[i], mark.keys, family);
        if (std::holds_alternative<FamilyState::Present>(state.value)) continue;
        if (const auto* replace = std::get_if<FamilyState::Replace>(&state.value)) {
            plan.replacements.push_back(SourceReplacement{events[i].event.marks[replace->first], text});
            for (const std::size_t other : replace->others) plan.replacements.push_back(removal(events[i].event.marks[other]));
        } else {
            plan.replacements.push_back(insertion(endOfNote(events[i]), text));
        }
        plan.expectations.push_back(InsertPlan::Expectation{events[i].eventID(), text});
        ++changed;
    }
    plan.message = title + " on " + noteCount(changed) + ".";
    return plan;
}

InsertPlan MarkRules::planDynamic(SourceCommand::Dynamic dynamic, const std::vector<LocatedEvent>& events,
                                  const Target& target, const InsertContext& context) {
    InsertPlan plan;
    plan.selection = markSelection(target);
    if (events.empty()) return plan;
    const Mark mark = dynamicMark(dynamic);
    const std::string text = mark.text(SourceDirection::neutral);
    const std::string name = rawValue(dynamic);
    const LocatedEvent& event = events.front();
    const std::vector<std::string> marks = markTexts(event, context);
    bool removed = false;
    for (std::size_t m = 0; m < marks.size(); ++m) {
        if (plainName(marks[m]) == text) {
            plan.replacements.push_back(removal(event.event.marks[m]));
            removed = true;
        }
    }
    if (removed) {
        plan.message = "Removed dynamic " + name + ".";
        return plan;
    }
    const FamilyState state = familyState(marks, mark.keys, Family::dynamic);
    if (const auto* replace = std::get_if<FamilyState::Replace>(&state.value)) {
        plan.replacements.push_back(SourceReplacement{event.event.marks[replace->first], text});
        for (const std::size_t other : replace->others) plan.replacements.push_back(removal(event.event.marks[other]));
    } else {
        const std::size_t at = hairpinStartIndex(marks);
        const std::int64_t offset = at < marks.size() ? event.event.marks[at].lowerBound : endOfNote(event);
        plan.replacements.push_back(insertion(offset, text));
    }
    plan.expectations.push_back(InsertPlan::Expectation{event.eventID(), text});
    plan.message = "Dynamic " + name + ".";
    return plan;
}

} // namespace ondrel::sketch
