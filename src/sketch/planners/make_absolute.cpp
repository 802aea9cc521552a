// Make Absolute: a track written in relative octave entry rewritten with the octave marks of
// every note's absolute octave, the "\relative" prefix deleted.

#include "sketch/planners/transform_planner.hpp"

#include "sketch/model/event.hpp"
#include "sketch/values/note_name.hpp"

#include <algorithm>

namespace ondrel::sketch {

namespace {

// The written pitch with its octave marks set for an absolute octave; none when it
// already reads so, or when the written name does not spell the pitch.
std::optional<std::string> absolutePitchText(std::string written, const Pitch& pitch) {
    // A trailing "?" or "!" shows the accidental; it stays behind the new marks.
    std::string shown;
    if (written.ends_with('?') || written.ends_with('!')) {
        shown = written.substr(written.size() - 1);
        written.pop_back();
    }
    const auto name = NoteName::parse(written);
    if (!name || name->letter != pitch.letter || name->accidental != pitch.accidental) return std::nullopt;
    if (pitch.octave < -1 || pitch.octave > 9) return std::nullopt;
    const auto absolute = Pitch::vdName(pitch.letter, pitch.accidental, pitch.octave - 3);
    if (!absolute || *absolute == written) return std::nullopt;
    return *absolute + shown;
}

} // namespace

InsertPlan TransformPlanner::makeAbsolute(const InsertContext& context) {
    const auto variable = context.parse.sourceMap.variable(context.selection.lowerBound);
    if (!variable || !isRelativeTrack(*variable, context) || !variable->body) {
        throw SourceRefusal("Put the cursor in a \\relative track.");
    }
    if (!context.parse.song) throw SourceRefusal("Fix the errors in the file first.");
    const Track source = track(variable->name, *context.parse.song);
    for (const Bar& bar : source.bars) {
        if (bar.verbatim) {
            throw SourceRefusal("Bar " + std::to_string(bar.number) + " of " + variable->name +
                                " is kept as written; make this track absolute by hand.");
        }
    }
    const std::int64_t bodyStart = variable->body->lowerBound;
    const std::u16string& units = context.units();
    const std::int64_t end = std::min<std::int64_t>(variable->range.upperBound, context.length());
    std::optional<std::int64_t> brace;
    for (std::int64_t i = std::max<std::int64_t>(bodyStart, 0); i < end; ++i) {
        if (units[static_cast<std::size_t>(i)] == u'{') {
            brace = i;
            break;
        }
    }
    if (!brace) throw SourceRefusal("The \\relative track has no braces.");

    InsertPlan plan;
    plan.replacements.push_back(SourceReplacement{IntRange{bodyStart, *brace}, ""});
    for (const LocatedEvent& located : locatedEvents(*variable)) {
        const EventMap& map = located.event;
        if (map.pitches.empty()) continue;
        const auto bar = source.bar(located.bar);
        if (!bar || map.index < 0 || static_cast<std::size_t>(map.index) >= bar->events.size()) continue;
        const Event& event = bar->events[static_cast<std::size_t>(map.index)];
        const auto pitches = event.kind().pitches();
        if (!pitches) continue;
        if (pitches->size() != map.pitches.size()) {
            throw SourceRefusal("Bar " + std::to_string(located.bar) + " could not be matched to its notes.");
        }
        std::vector<Pitch> all = *pitches;
        std::vector<IntRange> ranges = map.pitches;
        if (event.grace) {
            const std::vector<Pitch> grace = GraceGroup::pitches(event.grace->notes);
            all.insert(all.end(), grace.begin(), grace.end());
        }
        ranges.insert(ranges.end(), map.gracePitches.begin(), map.gracePitches.end());
        for (std::size_t i = 0; i < all.size() && i < ranges.size(); ++i) {
            if (auto text = absolutePitchText(context.slice(ranges[i]), all[i])) {
                plan.replacements.push_back(SourceReplacement{ranges[i], std::move(*text)});
            }
        }
    }
    std::stable_sort(plan.replacements.begin(), plan.replacements.end(),
                     [](const SourceReplacement& a, const SourceReplacement& b) {
                         return a.range.lowerBound < b.range.lowerBound;
                     });
    plan.message = variable->name + " is now written with absolute pitches.";
    plan.check = [name = variable->name, remembered = source.bars](const ParseResult& reread) {
        if (!reread.song) return false;
        for (const Track& candidate : reread.song->tracks) {
            if (candidate.variableName == name) return candidate.bars == remembered;
        }
        return false;
    };
    return plan;
}

} // namespace ondrel::sketch
