// The track lookup every transform planner shares, and the step-range transforms (sequence
// by degree and the reshape commands) applied to the selected bars and written back.

#include "sketch/planners/transform_planner.hpp"

#include "sketch/grid/grid_error.hpp"
#include "sketch/values/model_error.hpp"
#include "sketch/values/names.hpp"
#include "sketch/planners/rewrite_plans.hpp"
#include "sketch/text/integer_math.hpp"
#include "sketch/transforms/apply_transform.hpp"

namespace ondrel::sketch {

Track TransformPlanner::track(const std::string& name, const Song& song) {
    for (const Track& candidate : song.tracks) {
        if (candidate.variableName == name) return candidate;
    }
    if (const auto phrase = song.phrase(name); phrase && !variableNameProblem(name)) {
        Track built(phrase->name, phrase->kind, false, TrackMetadata{}, phrase->bars, {});
        try {
            built.validateSettings();
            return built;
        } catch (const ModelError&) {
        }
    }
    throw SourceRefusal("Put the cursor in a track.");
}

InsertPlan TransformPlanner::transform(const SourceCommand& command, const InsertContext& context) {
    const auto change = command.transform();
    if (!change) throw SourceRefusal("That item is not a transform.");
    const Song& song = requireLosslessRewrite(context, "transforms", "transform by hand");
    const SelectedBars bars = selectedBars(song, context, false);
    const StepRange range{bars.first, 0, bars.last, StepRange::endOfBar()};
    std::optional<std::pair<Song, TransformReport>> result;
    try {
        result.emplace(sketch::transform(song, *change, bars.track, range));
    } catch (const GridError& error) {
        const std::string sentence = error.errorDescription();
        throw SourceRefusal(sentence.empty() ? "That transform was refused." : sentence);
    }
    const auto& [changed, report] = *result;
    auto remembered = changed.tracks[static_cast<std::size_t>(bars.track)].bars;
    return rewritePlan(changed, context, report.summary(),
                       [track = bars.track, remembered = std::move(remembered)](const ParseResult& reread) {
                           if (!reread.song || !isValidIndex(track, reread.song->tracks.size())) return false;
                           return reread.song->tracks[static_cast<std::size_t>(track)].bars == remembered;
                       });
}

std::optional<std::string> TransformPlanner::transformAvailability(const SourceCommand& command,
                                                                   const InsertContext& context) {
    const auto change = command.transform();
    if (!change) return "That item is not a transform.";
    try {
        const Song& song = requireCleanSong(context, "transforms");
        const SelectedBars bars = selectedBars(song, context, false);
        const StepRange range{bars.first, 0, bars.last, StepRange::endOfBar()};
        return transformAdvice(song, bars.track, range).refusal(*change);
    } catch (const SourceRefusal& refusal) {
        return refusal.reason;
    }
}

bool TransformPlanner::isRelativeTrack(const VariableMap& variable, const InsertContext& context) {
    if (!(variable.kind == VariableMap::Kind::track(TrackKind::notes)) || !variable.body) return false;
    const std::int64_t start = variable.body->lowerBound;
    const std::int64_t end = std::min(start + 9, variable.body->upperBound);
    return context.slice(start, end) == "\\relative";
}

} // namespace ondrel::sketch
