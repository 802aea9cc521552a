#include "sketch/reader/song_builder.hpp"

#include "sketch/values/model_error.hpp"
#include "sketch/values/names.hpp"
#include "sketch/plan/walker.hpp"
#include "sketch/sourcemap/bar_locations.hpp"
#include "sketch/syntax/relative_music.hpp"

#include <exception>
#include <memory>

namespace ondrel::sketch {

namespace {

using K = VdMusic::Kind;

bool hasMultiBarMultiplier(const std::optional<VdDuration>& duration) {
    if (!duration) return false;
    for (const VdFraction& multiplier : duration->multipliers) {
        if (multiplier.numerator >= 2) return true;
    }
    return false;
}

// The message for a node a phrase may not hold, or none.
std::optional<std::string> bodyProblem(const VdMusic& node, const std::string& name) {
    const std::string phrase = "Phrase " + name;
    if (const auto* rest = node.kind.get<K::Rest>(); rest && hasMultiBarMultiplier(rest->duration)) {
        return phrase + " holds a multi-bar event (r1*4); write one rest per bar.";
    }
    if (const auto* spacer = node.kind.get<K::Spacer>(); spacer && hasMultiBarMultiplier(spacer->duration)) {
        return phrase + " holds a multi-bar event (s1*4); write one rest per bar.";
    }
    if (node.kind.is<K::MultiRest>()) {
        return phrase + " holds a multi-bar rest (R1*4); write one rest per bar, or use r1 | r1 |.";
    }
    if (const auto* command = node.kind.get<K::Command>()) {
        const std::string& c = command->name;
        if (c == "clef") {
            return phrase + " holds \\clef; a clef belongs to a track's own bar, so write that bar out in the track.";
        }
        if (c == "partial") return phrase + " holds \\partial; a pickup belongs in the form.";
        if (c == "cadenzaOn" || c == "cadenzaOff") {
            return phrase + " holds a cadenza command; a cadenza bar is written out in the track.";
        }
        if (c == "transpose") return phrase + " holds \\transpose; a phrase holds no use of another phrase.";
        if (c == "repeat") return phrase + " holds \\repeat; a phrase holds whole bars only.";
    }
    if (const auto* variable = node.kind.get<K::Variable>()) {
        return phrase + " uses \\" + variable->name + "; a phrase holds no other phrase.";
    }
    return std::nullopt;
}

} // namespace

std::optional<std::pair<VdPosition, std::string>> SongBuilder::phraseBodyProblem(const VdMusic& music,
                                                                                  const std::string& name) {
    for (const VdMusic& node : music.allNodes()) {
        if (auto message = bodyProblem(node, name)) return std::pair{node.position, std::move(*message)};
    }
    return std::nullopt;
}

SongBuilder::PhraseRead SongBuilder::readPhrase(const SketchLayout::Source& source,
                                                const std::set<std::string>& otherNames, BuildContext& context) {
    const VdAssignment& assignment = source.assignment;
    const std::string& name = assignment.name;
    const std::int64_t assignmentLine = assignment.position.line;
    const std::optional<IntRange> assignmentRange = context.spans.range(assignment.position);
    const TrackKind kind = source.kind.value_or(TrackKind::notes);

    // A layout refusal at a line, placed on the given range, else the assignment, else the line.
    auto refuse = [&](std::int64_t line, std::string message, std::optional<IntRange> range,
                      std::optional<FindingCode> code = std::nullopt, std::optional<std::int64_t> bar = std::nullopt) {
        report(context, DialectError::layout(line, std::move(message)), code, line, bar, std::nullopt,
               range ? range : assignmentRange);
    };

    if (auto problem = variableNameProblem(name)) {
        refuse(assignmentLine, "The phrase name " + name + " is not allowed: " + *problem + ".", std::nullopt,
               FindingCode::invalidPhraseName);
        return {};
    }
    if (otherNames.contains(name)) {
        refuse(assignmentLine, "The phrase name " + name + " is not allowed: another variable already has it.",
               std::nullopt, FindingCode::invalidPhraseName);
        return {};
    }
    const auto* value = std::get_if<VdValue::Music>(&assignment.value.value);
    if (!value) {
        refuse(assignmentLine, "Phrase " + name + " must be a music block.", std::nullopt);
        return {};
    }

    // The phrase is read in place; \relative music is read from its absolute copy.
    std::shared_ptr<const VdMusic> held = value->music.shared();
    const VdMusic& written = *held;
    std::optional<Finding> relativeNote;
    if (const auto* command = written.kind.get<K::Command>(); command && command->name == "relative") {
        if (kind != TrackKind::notes) {
            reportAt(context, DialectError::disallowed("relative", written.position.line, std::nullopt), std::nullopt,
                     written.position, assignmentRange);
            return {};
        }
        try {
            auto absolute = std::make_shared<const VdMusic>(resolveRelative(written));
            std::int64_t line = assignmentLine;
            std::optional<IntRange> range = assignmentRange;
            if (auto tokens = context.spans.tokenRange(written.position); tokens && context.spans.holds(*tokens)) {
                const Token& first = context.spans.tokens[static_cast<std::size_t>(tokens->lowerBound)];
                line = first.line;
                range = first.utf16Range;
            }
            relativeNote = Finding(line, std::nullopt,
                                   "Phrase " + name +
                                       " is written \\relative: it is read as absolute pitches, and the next write "
                                       "makes it absolute.",
                                   Severity::info, FindingCode::relativeConverted, range, name);
            held = std::move(absolute);
        } catch (...) {
            reportAt(context, refusalOf(std::current_exception(), assignmentLine), std::nullopt, written.position,
                     assignmentRange);
            return {};
        }
    }

    const VdMusic& music = *held;
    if (auto problem = phraseBodyProblem(music, name)) {
        refuse(problem->first.line, std::move(problem->second), context.spans.range(problem->first));
        return {};
    }

    SkeletonExtractor::PhraseReading reading =
        SkeletonExtractor::extractResolving(music, name, source.comments, held);
    PhraseRead read;
    read.extraction = reading.result;
    const SkeletonExtractor::Result& result = reading.result;
    if (reading.error) {
        std::optional<IntRange> range;
        if (result.failurePosition) range = context.spans.range(*result.failurePosition);
        report(context, *reading.error, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
               range ? range : assignmentRange);
        return read;
    }
    if (!result.marks.empty()) {
        const VdPosition at = result.marks.front().at();
        report(context,
               DialectError::layout(at.line, "Phrase " + name +
                                                 " holds only bars; \\key, \\time and \\tempo belong in form."),
               std::nullopt, at.line, std::nullopt, std::nullopt, context.spans.range(at));
        return read;
    }
    const auto barCount = static_cast<std::int64_t>(result.bars.size());
    if (result.bars.empty() || result.skeleton != std::vector<SkeletonItem>{SkeletonItem::bars(1, barCount)}) {
        refuse(assignmentLine, "Phrase " + name + " holds bars only and at least one bar, each ending in |.",
               std::nullopt);
        return read;
    }
    for (const ExtractedBar& bar : result.bars) {
        if (bar.barCheck) continue;
        std::optional<IntRange> range;
        if (auto map = barMap(context.spans, bar)) range = map->range;
        refuse(bar.endLine,
               "Phrase " + name + ": bar " + std::to_string(bar.number) + " does not end in |; every bar of a phrase does.",
               range, std::nullopt, bar.number);
        return read;
    }

    try {
        read.phrase = Phrase::make(name, kind, bars(result.bars, kind, context.spans));
    } catch (...) {
        report(context, refusalOf(std::current_exception()), std::nullopt, std::nullopt, std::nullopt, std::nullopt,
               assignmentRange);
        return read;
    }
    if (relativeNote) context.findings.push_back(std::move(*relativeNote));
    for (Finding& note : barNotes(result.bars, "phrase " + name, std::nullopt, context.spans)) {
        context.findings.push_back(std::move(note));
    }
    return read;
}

} // namespace ondrel::sketch
