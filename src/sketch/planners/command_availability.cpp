// Which Source menu commands are available at the selection, the help line of the sequence
// commands, the chord-names note and the phrase menu: cheap questions answered from the
// latest parse, leaving the finer refusals to planning.

#include "sketch/planners/editorial_planner.hpp"
#include "sketch/planners/mark_rules.hpp"
#include "sketch/planners/rewrite_plans.hpp"
#include "sketch/planners/source_inserter.hpp"
#include "sketch/planners/transform_planner.hpp"
#include "sketch/transforms/sequence_target.hpp"

#include <algorithm>

namespace ondrel::sketch {

namespace {

std::optional<TrackKind> variableTrackKind(const std::optional<VariableMap>& variable) {
    if (!variable) return std::nullopt;
    return variable->trackKind();
}

SourceAvailability markAvailability(const SourceCommand& command, const InsertContext& context,
                                    const std::optional<VariableMap>& variable) {
    const auto kind = variableTrackKind(variable);
    if (!kind) return SourceAvailability::disabled("Put the cursor in a track.");
    if (*kind == TrackKind::chords) return SourceAvailability::disabled("Chord names carry no marks.");
    Target target;
    try {
        target = context.target();
    } catch (const SourceRefusal& refusal) {
        return SourceAvailability::disabled(refusal.reason);
    }
    const bool taken = std::any_of(target.selected.begin(), target.selected.end(), [&](const LocatedEvent& event) {
        return MarkRules::accepts(command, event.event.kind, event.trackKind);
    });
    if (taken) return SourceAvailability::enabled();
    std::optional<EventMap::Kind> firstKind;
    if (!target.selected.empty()) firstKind = target.selected.front().event.kind;
    return SourceAvailability::disabled(MarkRules::refusal(command, target.trackKind, firstKind));
}

SourceAvailability fromReason(const std::optional<std::string>& reason) {
    return reason ? SourceAvailability::disabled(*reason) : SourceAvailability::enabled();
}

} // namespace

SourceAvailability SourceInserter::availability(const SourceCommand& command, const ParseResult& parse,
                                                IntRange selection) {
    using C = SourceCommand;
    const InsertContext context(parse, selection);
    const auto variable = parse.sourceMap.variable(context.selection.lowerBound);
    const auto kind = variableTrackKind(variable);

    const bool barItem = command.is<C::BarLine>() || command.is<C::Taqasim>() ||
                         command.as<C::Text>() == C::Text::tempo || command.as<C::Text>() == C::Text::textMark;
    if (barItem) {
        try {
            (void)context.bar();
            return SourceAvailability::enabled();
        } catch (const SourceRefusal& refusal) {
            return SourceAvailability::disabled(refusal.reason);
        }
    }
    if (const auto lyrics = command.as<C::Lyrics>()) {
        if (*lyrics == C::Lyrics::add) {
            const bool notesTrack = variable && variable->kind == VariableMap::Kind::track(TrackKind::notes);
            if (!notesTrack) return SourceAvailability::disabled("Put the cursor in a notes track.");
            if (parse.song && !parse.song->lyricsForTrack(variable->name).empty()) {
                return SourceAvailability::disabled(variable->name + " already has lyrics.");
            }
            return SourceAvailability::enabled();
        }
        if (MarkRules::lyricsBlock(context.selection.lowerBound, context)) return SourceAvailability::enabled();
        return SourceAvailability::disabled("Put the cursor inside a lyrics block.");
    }
    if (const auto editorial = command.as<C::Editorial>()) {
        return fromReason(EditorialPlanner::disabledReason(*editorial, context));
    }
    if (command.is<C::Transpose>()) {
        if (kind && *kind != TrackKind::drums) return SourceAvailability::enabled();
        return SourceAvailability::disabled("Put the cursor in a notes or chords track.");
    }
    if (command.is<C::Rhythm>()) {
        if (kind && *kind != TrackKind::chords) return SourceAvailability::enabled();
        return SourceAvailability::disabled("Put the cursor in a notes track.");
    }
    if (command.is<C::MakeAbsolute>()) {
        if (variable && TransformPlanner::isRelativeTrack(*variable, context)) return SourceAvailability::enabled();
        return SourceAvailability::disabled("Put the cursor in a \\relative track.");
    }
    if (command.transform()) return fromReason(TransformPlanner::transformAvailability(command, context));
    return markAvailability(command, context, variable);
}

std::optional<std::string> SourceInserter::help(const SourceCommand& command, const ParseResult& parse,
                                                IntRange selection) {
    const auto sequence = command.as<SourceCommand::Sequence>();
    if (!sequence) return std::nullopt;
    const InsertContext context(parse, selection);
    try {
        const Song& song = requireCleanSong(context, "transforms");
        const SelectedBars bars = selectedBars(song, context, false);
        const StepRange range{bars.first, 0, bars.last, StepRange::endOfBar()};
        return sequenceTarget(song, range, bars.track).summary(sequence->degrees);
    } catch (const SourceRefusal&) {
        return std::nullopt;
    }
}

std::optional<std::string> SourceInserter::note(const ParseResult& parse, std::int64_t at) {
    const InsertContext context(parse, IntRange{at, at});
    const auto kind = variableTrackKind(parse.sourceMap.variable(context.selection.lowerBound));
    if (kind == TrackKind::chords) return "Chord names carry no marks";
    return std::nullopt;
}

SourceAvailability SourceInserter::phraseAvailability(const PhraseCommand& command, const ParseResult& parse,
                                                      IntRange selection) {
    const InsertContext context(parse, selection);
    return fromReason(PhrasePlanner::disabledReason(command, context));
}

std::vector<PhraseChoice> SourceInserter::phraseChoices(const ParseResult& parse, IntRange selection) {
    const InsertContext context(parse, selection);
    return PhrasePlanner::choices(context);
}

std::optional<std::string> SourceInserter::phraseName(const ParseResult& parse, IntRange selection) {
    if (!parse.song) return std::nullopt;
    const InsertContext context(parse, selection);
    try {
        return PhrasePlanner::phraseName(*parse.song, context);
    } catch (const SourceRefusal&) {
        return std::nullopt;
    }
}

} // namespace ondrel::sketch
