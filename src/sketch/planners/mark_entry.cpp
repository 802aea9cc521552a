// The one entry of the mark commands: the selected events a command may mark, handed to the
// planner of its family, or the sentence why none may take it.

#include "sketch/planners/mark_rules.hpp"

namespace ondrel::sketch {

namespace {

bool isFermata(SourceCommand::Articulation articulation) {
    using A = SourceCommand::Articulation;
    return articulation == A::fermata || articulation == A::shortFermata || articulation == A::longFermata ||
           articulation == A::veryLongFermata;
}

} // namespace

bool MarkRules::accepts(const SourceCommand& command, EventMap::Kind kind, TrackKind trackKind) {
    using C = SourceCommand;
    const Reached event = reached(kind);
    const bool isNote = event == Reached::note || event == Reached::noteChord;
    const bool drums = trackKind == TrackKind::drums;
    if (const auto articulation = command.as<C::Articulation>()) {
        if (isFermata(*articulation)) return isNote || event == Reached::rest;
        return isNote || event == Reached::drumHit;
    }
    if (command.is<C::Ornament>() || command.is<C::Grace>()) return isNote && !drums;
    if (command.is<C::Dynamic>() || command.is<C::Text>()) {
        return isNote || event == Reached::rest || (event == Reached::drumHit && drums);
    }
    if (const auto spanner = command.as<C::Spanner>()) {
        switch (*spanner) {
        case C::Spanner::arpeggio: return event == Reached::noteChord && !drums;
        case C::Spanner::crescendo:
        case C::Spanner::decrescendo: return isNote || (event == Reached::drumHit && drums);
        default: return isNote && !drums;
        }
    }
    return false;
}

std::string MarkRules::refusal(const SourceCommand& command, TrackKind trackKind,
                               std::optional<EventMap::Kind> firstKind) {
    using C = SourceCommand;
    if (trackKind == TrackKind::chords) return "Chord names carry no marks.";
    const bool noteLike = command.is<C::Ornament>() || command.is<C::Spanner>() || command.is<C::Grace>();
    const auto articulation = command.as<C::Articulation>();
    if (firstKind == EventMap::Kind::rest) {
        if (noteLike || (articulation && !isFermata(*articulation))) return "A rest takes only a fermata, text or a dynamic.";
        return "Put the cursor on a note.";
    }
    const std::string drumSentence = "A drum hit takes articulations, dynamics, text and hairpins.";
    const bool drums = trackKind == TrackKind::drums;
    if (command.is<C::Ornament>() || command.is<C::Grace>()) return drums ? drumSentence : "Put the cursor on a note.";
    if (const auto spanner = command.as<C::Spanner>()) {
        if (*spanner == C::Spanner::arpeggio) return "An arpeggio needs a note chord.";
        return drums ? drumSentence : "Put the cursor on a note.";
    }
    return "Put the cursor on a note.";
}

InsertPlan MarkRules::plan(const SourceCommand& command, const InsertContext& context) {
    using C = SourceCommand;
    const Target target = context.target();
    if (target.trackKind == TrackKind::chords) throw SourceRefusal("Chord names carry no marks.");
    std::vector<LocatedEvent> kept;
    for (const LocatedEvent& event : target.selected) {
        if (accepts(command, event.event.kind, event.trackKind)) kept.push_back(event);
    }
    if (kept.empty()) {
        std::optional<EventMap::Kind> firstKind;
        if (!target.selected.empty()) firstKind = target.selected.front().event.kind;
        throw SourceRefusal(refusal(command, target.trackKind, firstKind));
    }
    if (const auto articulation = command.as<C::Articulation>()) {
        const Mark mark = articulationMark(*articulation);
        if (isFermata(*articulation)) return planFamilyMark(mark, Family::fermata, command.title(), kept, target, context);
        return planToggledMark(mark, command.title(), kept, target, context);
    }
    if (const auto ornament = command.as<C::Ornament>()) {
        return planFamilyMark(ornamentMark(*ornament), Family::ornament, command.title(), kept, target, context);
    }
    if (const auto dynamic = command.as<C::Dynamic>()) return planDynamic(*dynamic, kept, target, context);
    if (const auto spanner = command.as<C::Spanner>()) return planSpanner(*spanner, kept, target, context);
    if (const auto grace = command.as<C::Grace>()) return planGrace(*grace, kept.front(), context);
    if (const auto text = command.as<C::Text>()) return planText(*text, kept.front(), target, context);
    throw SourceRefusal("Put the cursor on a note.");
}

} // namespace ondrel::sketch
