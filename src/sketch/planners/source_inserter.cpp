#include "sketch/planners/source_inserter.hpp"

#include "sketch/model/overloaded.hpp"
#include "sketch/model/song.hpp"
#include "sketch/planners/editorial_planner.hpp"
#include "sketch/planners/form_item_planner.hpp"
#include "sketch/planners/mark_rules.hpp"
#include "sketch/planners/transform_planner.hpp"
#include "sketch/text/joined.hpp"
#include "sketch/text/unicode_text.hpp"
#include "sketch/writer/sketch_writer.hpp"

#include <algorithm>
#include <map>
#include <set>
#include "sketch/validation/parse_sketch.hpp"

namespace ondrel::sketch {

namespace {

std::vector<std::string> errorMessages(const ParseResult& parse) {
    std::vector<std::string> messages;
    for (const Finding& finding : parse.findings) {
        if (finding.severity == Severity::error) messages.push_back(finding.message);
    }
    return messages;
}

// The first refusal of the plan's own promises, checked against the re-read text.
std::optional<std::string> brokenPromise(const InsertPlan& plan, const ParseResult& old, const ParseResult& reread,
                                         const std::u16string& newUnits) {
    const std::vector<std::string> oldErrors = errorMessages(old);
    const std::vector<std::string> newErrors = errorMessages(reread);
    if (newErrors.size() > oldErrors.size()) {
        std::string message = newErrors.front();
        for (const std::string& candidate : newErrors) {
            if (std::find(oldErrors.begin(), oldErrors.end(), candidate) == oldErrors.end()) {
                message = candidate;
                break;
            }
        }
        return "That would break the file: " + message;
    }
    if (willBeDroppedCount(reread) > willBeDroppedCount(old)) return "The next write would drop what that inserts.";
    for (const InsertPlan::Expectation& expectation : plan.expectations) {
        const auto event = reread.sourceMap.event(expectation.event);
        const std::u16string wanted = text::toUtf16(expectation.mark);
        const bool kept = event && std::any_of(event->marks.begin(), event->marks.end(), [&](const IntRange& mark) {
                              if (mark.lowerBound < 0 || mark.upperBound > static_cast<std::int64_t>(newUnits.size()) ||
                                  mark.count() != static_cast<std::int64_t>(wanted.size()))
                                  return false;
                              return newUnits.compare(static_cast<std::size_t>(mark.lowerBound),
                                                      static_cast<std::size_t>(mark.count()), wanted) == 0;
                          });
        if (!kept) return "The reader would not keep that mark.";
    }
    if (reread.song && !plan.written.empty()) {
        const std::string written = writeSketch(*reread.song);
        for (const std::string& piece : plan.written) {
            if (written.find(piece) == std::string::npos) return "The writer would not keep that: " + piece;
        }
    }
    if (plan.check && !plan.check(reread)) return "The reader would not keep that.";
    return std::nullopt;
}

bool outsideText(const std::vector<SourceReplacement>& replacements, std::int64_t length) {
    return std::any_of(replacements.begin(), replacements.end(), [&](const SourceReplacement& replacement) {
        return replacement.range.lowerBound < 0 || replacement.range.upperBound < replacement.range.lowerBound ||
               replacement.range.upperBound > length;
    });
}

} // namespace

SourceResult SourceInserter::apply(const InsertPlan& plan, const InsertContext& context) {
    const auto& replacements = plan.replacements;
    for (std::size_t i = 1; i < replacements.size(); ++i) {
        if (replacements[i].range.lowerBound < replacements[i - 1].range.upperBound) {
            return SourceRefusal("Those edits overlap.");
        }
    }
    // A plan is made from ranges of the same text; one that reaches past it is a fault of
    // the planner, refused rather than applied half.
    if (outsideText(replacements, context.length())) return SourceRefusal("Those edits lie outside the text.");

    const std::u16string newUnits = SourceReplacement::apply(replacements, std::u16string_view(context.units()));
    std::string newText = text::fromUtf16(newUnits);
    std::optional<ParseResult> reparsed;
    if (!replacements.empty()) reparsed.emplace(parseSketch(newText));
    const ParseResult& reread = reparsed ? *reparsed : context.parse;

    if (auto refusal = brokenPromise(plan, context.parse, reread, newUnits)) return SourceRefusal(std::move(*refusal));

    SourceEdit edit;
    edit.replacements = replacements;
    edit.selection = newSelection(plan, context, reread);
    edit.message = plan.message + keptAsWrittenNote(context.parse.song, reread.song);
    edit.text = std::move(newText);
    return edit;
}

IntRange SourceInserter::newSelection(const InsertPlan& plan, const InsertContext& context,
                                      const ParseResult& reread) {
    const auto& replacements = plan.replacements;
    const IntRange mapped{SourceReplacement::map(context.selection.lowerBound, replacements),
                          SourceReplacement::map(context.selection.upperBound, replacements)};
    return std::visit(
        Overloaded{
            [&](const InsertPlan::SelectionPlan::Mapped&) { return mapped; },
            [&](const InsertPlan::SelectionPlan::Inside& inside) {
                if (inside.replacement >= replacements.size()) return mapped;
                const std::int64_t start = SourceReplacement::start(inside.replacement, replacements);
                return IntRange{start + inside.range.lowerBound, start + inside.range.upperBound};
            },
            [&](const InsertPlan::SelectionPlan::NextNote& next) {
                const auto variable = reread.sourceMap.variable(std::string_view(next.after.variable));
                if (!variable) return mapped;
                const std::vector<LocatedEvent> events = locatedEvents(*variable);
                const auto at = std::find_if(events.begin(), events.end(), [&](const LocatedEvent& located) {
                    return located.bar == next.after.bar && located.event.index == next.after.index;
                });
                if (at == events.end()) return mapped;
                const auto note = std::find_if(std::next(at), events.end(), [](const LocatedEvent& located) {
                    return located.event.kind == EventMap::Kind::note ||
                           located.event.kind == EventMap::Kind::noteChord;
                });
                if (note == events.end()) return mapped;
                return IntRange{note->event.head.lowerBound, note->event.head.lowerBound};
            },
        },
        plan.selection.value);
}

std::string SourceInserter::keptAsWrittenNote(const std::optional<Song>& oldSong, const std::optional<Song>& newSong) {
    if (!oldSong || !newSong) return "";
    std::map<std::int64_t, std::vector<std::string>> recorded;
    for (const Track& track : newSong->tracks) {
        const Track* old = nullptr;
        for (const Track& candidate : oldSong->tracks) {
            if (candidate.variableName == track.variableName) {
                old = &candidate;
                break;
            }
        }
        for (const Bar& bar : track.bars) {
            if (!bar.verbatim) continue;
            bool newly = old == nullptr;
            if (!newly) {
                const auto oldBar = old->bar(bar.number);
                newly = !oldBar || !oldBar->verbatim;
            }
            if (newly) recorded[bar.number].push_back(track.variableName);
        }
    }
    if (recorded.empty()) return "";
    std::vector<std::string> entries;
    for (const auto& [number, names] : recorded) {
        if (entries.size() == 3) break;
        std::string entry = "bar " + std::to_string(number) + " ";
        if (names.size() >= 2 && names.size() == newSong->tracks.size()) {
            entry += "in every track";
        } else {
            entry += "in " + text::joined(names, ", ");
        }
        entries.push_back(std::move(entry));
    }
    std::string suffix;
    if (recorded.size() >= 4) suffix = " and " + std::to_string(recorded.size() - 3) + " more";
    return " Now kept as written and read-only in the grid: " + text::joined(entries, "; ") + suffix + ".";
}

InsertPlan SourceInserter::plan(const SourceCommand& command, const InsertContext& context) {
    using C = SourceCommand;
    return std::visit(
        Overloaded{
            [&](C::Articulation) { return MarkRules::plan(command, context); },
            [&](C::Ornament) { return MarkRules::plan(command, context); },
            [&](C::Dynamic) { return MarkRules::plan(command, context); },
            [&](C::Spanner) { return MarkRules::plan(command, context); },
            [&](C::Grace) { return MarkRules::plan(command, context); },
            [&](C::Text text) {
                if (text == C::Text::tempo || text == C::Text::textMark) return FormItemPlanner::plan(command, context);
                return MarkRules::plan(command, context);
            },
            [&](C::BarLine) { return FormItemPlanner::plan(command, context); },
            [&](C::Taqasim) { return FormItemPlanner::plan(command, context); },
            [&](C::Lyrics lyrics) {
                switch (lyrics) {
                case C::Lyrics::add: return MarkRules::planLyrics(context);
                case C::Lyrics::hyphen: return MarkRules::planLyricToken(" -- ", "A hyphen", context);
                case C::Lyrics::extender: return MarkRules::planLyricToken(" __ ", "An extender", context);
                case C::Lyrics::skip: return MarkRules::planLyricToken(" _ ", "A skip", context);
                }
                return MarkRules::planLyrics(context);
            },
            [&](C::Editorial editorial) { return EditorialPlanner::plan(editorial, context); },
            [&](C::Transpose transpose) { return TransformPlanner::transpose(transpose, context); },
            [&](C::Rhythm rhythm) { return TransformPlanner::rhythm(rhythm, context); },
            [&](C::MakeAbsolute) { return TransformPlanner::makeAbsolute(context); },
            [&](const auto&) { return TransformPlanner::transform(command, context); },
        },
        command.value);
}

SourceResult SourceInserter::edit(const SourceCommand& command, const ParseResult& parse, IntRange selection,
                                  SourceDirection direction, const std::optional<std::string>& input) {
    const InsertContext context(parse, selection, direction, input);
    try {
        return apply(plan(command, context), context);
    } catch (const SourceRefusal& refusal) {
        return refusal;
    }
}

SourceResult SourceInserter::performPhrase(const PhraseCommand& command, const ParseResult& parse,
                                           IntRange selection, const std::optional<std::string>& input) {
    const InsertContext context(parse, selection, SourceDirection::neutral, input);
    try {
        return apply(PhrasePlanner::plan(command, context), context);
    } catch (const SourceRefusal& refusal) {
        return refusal;
    }
}

} // namespace ondrel::sketch
