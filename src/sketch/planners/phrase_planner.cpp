#include "sketch/planners/phrase_planner.hpp"

#include "sketch/grid/grid_error.hpp"
#include "sketch/values/hashing.hpp"
#include "sketch/values/model_error.hpp"
#include "sketch/values/names.hpp"
#include "sketch/model/overloaded.hpp"
#include "sketch/phrases/phrase_edits.hpp"
#include "sketch/phrases/phrase_use.hpp"
#include "sketch/text/integer_math.hpp"
#include "sketch/text/unicode_text.hpp"

#include <algorithm>

namespace ondrel::sketch {

namespace {

const char* const phraseItems = "phrase items";

std::string typedName(const InsertContext& context) {
    const std::string_view name = context.input ? text::trimmedWhiteSpace(*context.input) : std::string_view();
    if (name.empty()) throw SourceRefusal("Enter a name first.");
    return std::string(name);
}

std::string trackName(const Song& song, std::int64_t track) {
    const Track& t = song.tracks[static_cast<std::size_t>(track)];
    if (t.metadata.name && !t.metadata.name->empty()) return *t.metadata.name;
    return displayName(t.variableName);
}

// A phrase edit of the song, its GridError turned into the refusal sentence.
template <typename Edit>
Song phraseEdit(Edit&& edit) {
    try {
        return edit();
    } catch (const GridError& error) {
        const std::string sentence = error.errorDescription();
        throw SourceRefusal(sentence.empty() ? "That phrase edit was refused." : sentence);
    } catch (const ModelError& error) {
        const std::string sentence = error.message();
        throw SourceRefusal(sentence.empty() ? "That phrase edit was refused." : sentence);
    }
}

bool hasPhrase(const ParseResult& reread, const std::string& name) {
    return reread.song && reread.song->phrase(name).has_value();
}

// Whether a phrase use or unfold of the track covers the bar in the re-read song; none
// when the song or the track is missing.
std::optional<bool> useCovers(const ParseResult& reread, std::int64_t track, std::int64_t bar) {
    if (!reread.song || !isValidIndex(track, reread.song->tracks.size())) return std::nullopt;
    return reread.song->tracks[static_cast<std::size_t>(track)].itemRange(bar).has_value();
}

std::string upperFirst(const std::string& text) {
    if (text.empty()) return text;
    std::string out = text;
    if (out[0] >= 'a' && out[0] <= 'z') out[0] = static_cast<char>(out[0] - 'a' + 'A');
    return out;
}

bool touchesUse(const UseMap& use, const IntRange& selection) {
    if (selection.lowerBound == selection.upperBound) {
        return use.range.lowerBound <= selection.lowerBound && selection.lowerBound <= use.range.upperBound;
    }
    return use.range.lowerBound < selection.upperBound && selection.lowerBound < use.range.upperBound;
}

} // namespace

const std::vector<PhraseCommand>& PhraseCommand::fixedCommands() {
    static const std::vector<PhraseCommand> commands{make(), detach(), rename(), delete_()};
    return commands;
}

std::string PhraseCommand::title() const {
    return std::visit(Overloaded{
                          [](const Make&) -> std::string { return "Make Phrase\u2026"; },
                          [](const Use& use) -> std::string { return use.name; },
                          [](const Detach&) -> std::string { return "Detach Use"; },
                          [](const Rename&) -> std::string { return "Rename Phrase\u2026"; },
                          [](const Delete&) -> std::string { return "Delete Phrase\u2026"; },
                      },
                      value);
}

std::string PhraseCommand::editName() const {
    return std::visit(Overloaded{
                          [](const Make&) -> std::string { return "Make Phrase"; },
                          [](const Use&) -> std::string { return "Use Phrase"; },
                          [](const Detach&) -> std::string { return "Detach Use"; },
                          [](const Rename&) -> std::string { return "Rename Phrase"; },
                          [](const Delete&) -> std::string { return "Delete Phrase"; },
                      },
                      value);
}

bool PhraseCommand::asksForName() const {
    return std::holds_alternative<Make>(value) || std::holds_alternative<Rename>(value);
}

bool PhraseCommand::asksForConfirmation() const { return std::holds_alternative<Delete>(value); }

std::string PhraseChoice::menuTitle() const {
    if (!problem) return name;
    return name + " \u00B7 " + std::to_string(bars) + " " + (bars == 1 ? "bar" : "bars") + " \u2014 " +
           shortProblem.value_or("cannot go here");
}

std::optional<std::string> PhrasePlanner::placementProblem(const PhrasePlacement& placement) {
    if (placement.problem) return placement.problem;
    if (!placement.occupied.empty()) {
        return placement.phrase + " would replace what is in " + PhrasePlacement::barListText(placement.occupied) +
               "; put the cursor in empty bars, or clear those first.";
    }
    return std::nullopt;
}

InsertPlan PhrasePlanner::plan(const PhraseCommand& command, const InsertContext& context) {
    const Song& song = requireLosslessRewrite(context, phraseItems, "make phrases by hand");
    return std::visit(Overloaded{
                          [&](const PhraseCommand::Make&) { return makePhrase(song, context); },
                          [&](const PhraseCommand::Use& use) { return usePhrase(use.name, song, context); },
                          [&](const PhraseCommand::Detach&) { return detachUse(song, context); },
                          [&](const PhraseCommand::Rename&) { return renamePhrase(song, context); },
                          [&](const PhraseCommand::Delete&) { return deletePhrase(song, context); },
                      },
                      command.value);
}

InsertPlan PhrasePlanner::makePhrase(const Song& song, const InsertContext& context) {
    const std::string name = typedName(context);
    const SelectedBars bars = selectedBars(song, context, true);
    const Song changed = phraseEdit([&] { return sketch::makePhrase(song, name, bars.track, bars.first, bars.last); });
    const std::string message = "Made phrase " + name + " from " + barsLabel(bars.first, bars.last) + " of " +
                                trackName(song, bars.track) + "; they now use it.";
    return rewritePlan(changed, context, message, [name](const ParseResult& reread) { return hasPhrase(reread, name); });
}

InsertPlan PhrasePlanner::usePhrase(const std::string& name, const Song& song, const InsertContext& context) {
    const SelectedBars bars = selectedBars(song, context, false);
    const PhrasePlacement placement = phrasePlacement(song, name, bars.track, bars.first);
    if (const auto problem = placementProblem(placement)) throw SourceRefusal(*problem);
    const std::int64_t first = placement.bars.lowerBound;
    const Song changed = phraseEdit([&] { return placePhrase(song, name, bars.track, first); });
    const std::string message = upperFirst(barsLabel(first, placement.bars.upperBound)) + " of " +
                                trackName(song, bars.track) + " now use " + name + ".";
    return rewritePlan(changed, context, message, [track = bars.track, first](const ParseResult& reread) {
        return useCovers(reread, track, first).value_or(false);
    });
}

SelectedBars PhrasePlanner::useBars(const Song& song, const InsertContext& context) {
    const auto variable = context.parse.sourceMap.variable(context.selection.lowerBound);
    std::optional<std::int64_t> track;
    if (variable && variable->kind.is<VariableMap::Kind::Track>()) {
        for (std::size_t i = 0; i < song.tracks.size(); ++i) {
            if (song.tracks[i].variableName == variable->name) {
                track = static_cast<std::int64_t>(i);
                break;
            }
        }
    }
    if (!track) throw SourceRefusal("Put the cursor on a phrase use in a track.");
    std::optional<std::int64_t> first;
    std::optional<std::int64_t> last;
    for (const UseMap& use : variable->uses) {
        if (!touchesUse(use, context.selection)) continue;
        first = std::min(first.value_or(use.first), use.first);
        const std::int64_t end = use.first + std::max<std::int64_t>(use.bars, 1) - 1;
        last = std::max(last.value_or(end), end);
    }
    if (!first) throw SourceRefusal("Put the cursor on a phrase use (a \\name or a \\repeat unfold) in a track.");
    return SelectedBars{*track, *first, *last};
}

InsertPlan PhrasePlanner::detachUse(const Song& song, const InsertContext& context) {
    const SelectedBars bars = useBars(song, context);
    const Song changed = phraseEdit([&] { return detachUses(song, bars.track, bars.first, bars.last); });
    const std::string message = "Wrote out " + barsLabel(bars.first, bars.last) + " of " + trackName(song, bars.track) +
                                " as ordinary bars.";
    return rewritePlan(changed, context, message, [track = bars.track, first = bars.first](const ParseResult& reread) {
        if (!reread.song) return true;
        return useCovers(reread, track, first) == false;
    });
}

std::string PhrasePlanner::phraseName(const Song& song, const InsertContext& context) {
    const std::int64_t at = context.selection.lowerBound;
    const auto variable = context.parse.sourceMap.variable(at);
    const SourceRefusal refusal("Put the cursor in a phrase definition or on a use.");
    if (!variable) throw refusal;
    if (variable->kind.is<VariableMap::Kind::Phrase>()) return variable->name;
    if (!variable->kind.is<VariableMap::Kind::Track>()) throw refusal;
    for (const UseMap& use : variable->uses) {
        if (!(use.range.lowerBound <= at && at <= use.range.upperBound)) continue;
        std::optional<std::string> name;
        for (const UseMap::Part& part : use.parts) {
            if (part.phrase && part.range.lowerBound <= at && at <= part.range.upperBound) {
                name = part.phrase;
                break;
            }
        }
        if (!name) name = use.phrase();
        if (name && song.phrase(*name)) return *name;
        throw refusal;
    }
    throw refusal;
}

InsertPlan PhrasePlanner::renamePhrase(const Song& song, const InsertContext& context) {
    const std::string old = phraseName(song, context);
    const std::string name = typedName(context);
    const Song changed = phraseEdit([&] { return sketch::renamePhrase(song, old, name); });
    const std::string message = "Renamed phrase " + old + " to " + name + " in its definition and every use.";
    return rewritePlan(changed, context, message, [name](const ParseResult& reread) { return hasPhrase(reread, name); });
}

InsertPlan PhrasePlanner::deletePhrase(const Song& song, const InsertContext& context) {
    const std::string name = phraseName(song, context);
    const std::size_t uses = song.uses(name).size();
    const Song changed = phraseEdit([&] { return sketch::deletePhrase(song, name); });
    std::string message = "Deleted phrase " + name + ".";
    if (uses >= 1) {
        message += " Its " + std::to_string(uses) + " " + (uses == 1 ? "use is" : "uses are") + " written out.";
    }
    return rewritePlan(changed, context, message, [name](const ParseResult& reread) { return !hasPhrase(reread, name); });
}

std::optional<std::string> PhrasePlanner::disabledReason(const PhraseCommand& command, const InsertContext& context) {
    try {
        const Song& song = requireCleanSong(context, phraseItems);
        if (std::holds_alternative<PhraseCommand::Make>(command.value)) {
            const SelectedBars bars = selectedBars(song, context, true);
            return phraseBarProblem(song, bars.track, bars.first, bars.last, false);
        }
        if (std::holds_alternative<PhraseCommand::Detach>(command.value)) {
            (void)useBars(song, context);
            return std::nullopt;
        }
        if (std::holds_alternative<PhraseCommand::Rename>(command.value) ||
            std::holds_alternative<PhraseCommand::Delete>(command.value)) {
            (void)phraseName(song, context);
            return std::nullopt;
        }
        const SelectedBars bars = selectedBars(song, context, false);
        const TrackKind kind = song.tracks[static_cast<std::size_t>(bars.track)].kind;
        const bool any = std::any_of(song.phrases.begin(), song.phrases.end(),
                                     [&](const Phrase& phrase) { return phrase.kind == kind; });
        if (!any) return "There is no " + rawValue(kind) + " phrase yet.";
        return std::nullopt;
    } catch (const SourceRefusal& refusal) {
        return refusal.reason;
    }
}

std::vector<PhraseChoice> PhrasePlanner::choices(const InsertContext& context) {
    std::vector<PhraseChoice> list;
    try {
        const Song& song = requireCleanSong(context, phraseItems);
        const SelectedBars bars = selectedBars(song, context, false);
        const TrackKind kind = song.tracks[static_cast<std::size_t>(bars.track)].kind;
        for (const Phrase& phrase : song.phrases) {
            if (phrase.kind != kind) continue;
            const PhrasePlacement placement = phrasePlacement(song, phrase.name, bars.track, bars.first);
            PhraseChoice choice{phrase.name, static_cast<std::int64_t>(phrase.bars.size()), placementProblem(placement),
                                std::nullopt};
            if (choice.problem) choice.shortProblem = placement.shortProblem.value_or("would replace music");
            list.push_back(std::move(choice));
        }
    } catch (const SourceRefusal&) {
        return {};
    }
    return list;
}

} // namespace ondrel::sketch

std::size_t std::hash<ondrel::sketch::PhraseCommand>::operator()(
    const ondrel::sketch::PhraseCommand& command) const noexcept {
    std::size_t seed = command.value.index();
    if (const auto* use = std::get_if<ondrel::sketch::PhraseCommand::Use>(&command.value)) {
        ondrel::sketch::hashInto(seed, use->name);
    }
    return seed;
}
