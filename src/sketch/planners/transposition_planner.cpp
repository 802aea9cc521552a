// Transposition by a quarter tone, a semitone or an octave: the written pitch names of the
// selected notes, chords, grace notes and chord names rewritten, spelled in the key in force.

#include "sketch/planners/transform_planner.hpp"

#include "sketch/model/event.hpp"
#include "sketch/text/integer_math.hpp"
#include "sketch/text/unicode_text.hpp"
#include "sketch/model/scale_in_force.hpp"

#include <algorithm>

namespace ondrel::sketch {

namespace {

std::int64_t transposeAmount(SourceCommand::Transpose command) {
    using T = SourceCommand::Transpose;
    switch (command) {
    case T::quarterToneUp: return 1;
    case T::quarterToneDown: return -1;
    case T::semitoneUp: return 2;
    case T::semitoneDown: return -2;
    case T::octaveUp: return 24;
    case T::octaveDown: return -24;
    }
    return 0;
}

std::string writtenName(const Pitch& pitch) {
    return Pitch::vdName(pitch.letter, pitch.accidental, pitch.octave - 3).value_or("c");
}

} // namespace

std::string TransformPlanner::transposedPitchText(const Pitch& pitch, std::int64_t by,
                                                  const std::optional<ScaleResolution>& resolution,
                                                  const LocatedEvent& event) {
    const SourceRefusal outside("Bar " + std::to_string(event.bar) + ": that would leave the range of the staff.");
    if (by % 24 != 0) {
        const std::int64_t slot = pitch.slot() + by;
        if (slot < 0 || slot > Pitch::highestSlot) throw outside;
        return writtenName(spellSlot(slot, resolution));
    }
    const auto moved = pitch.transposed(Interval(by / 24 * 7, by));
    if (!moved) throw outside;
    return writtenName(*moved);
}

std::string TransformPlanner::chordRootText(std::int64_t slot, const std::optional<ScaleResolution>& resolution) {
    std::string name = writtenName(spellSlot(floorMod(slot, 24) + 72, resolution));
    std::erase_if(name, [](char c) { return c == '\'' || c == ','; });
    return name;
}

InsertPlan TransformPlanner::transpose(SourceCommand::Transpose command, const InsertContext& context) {
    if (!context.parse.song) throw SourceRefusal("Fix the errors in the file first.");
    const Song& song = *context.parse.song;
    const Target target = context.target();
    if (target.trackKind == TrackKind::drums) throw SourceRefusal("Drum hits have no pitch to transpose.");
    const std::string& name = target.variable.name;
    const Track source = track(name, song);
    const bool spelledByKey = std::any_of(song.tracks.begin(), song.tracks.end(),
                                          [&](const Track& t) { return t.variableName == name; });
    const std::int64_t amount = transposeAmount(command);
    const bool octaveMove = amount % 24 == 0;

    InsertPlan plan;
    std::size_t changed = 0;
    for (const LocatedEvent& located : target.selected) {
        const EventMap& map = located.event;
        const auto bar = source.bar(located.bar);
        if (!bar) continue;
        if (bar->verbatim && (bar->verbatim->reason == VerbatimReason::graceNote() ||
                              bar->verbatim->reason == VerbatimReason::voices())) {
            throw SourceRefusal("Bar " + std::to_string(located.bar) + " of " + name + " is kept as written (" +
                                bar->verbatim->reason.explanation() + "); transpose it by hand.");
        }
        if (map.index < 0 || static_cast<std::size_t>(map.index) >= bar->events.size()) continue;
        const Event& event = bar->events[static_cast<std::size_t>(map.index)];
        const std::optional<ScaleResolution> resolution =
            spelledByKey ? scaleResolution(song, located.bar) : std::nullopt;
        const auto move = [&](const Pitch& pitch, const IntRange& range) {
            plan.replacements.push_back(
                SourceReplacement{range, transposedPitchText(pitch, amount, resolution, located)});
        };
        if (event.grace) {
            const std::vector<Pitch> grace = GraceGroup::pitches(event.grace->notes);
            if (grace.size() == map.gracePitches.size()) {
                for (std::size_t i = 0; i < grace.size(); ++i) move(grace[i], map.gracePitches[i]);
            }
        }
        const auto& kind = event.kind().value;
        if (const auto* note = std::get_if<EventKind::Note>(&kind)) {
            if (map.pitches.empty()) continue;
            move(note->pitch, map.pitches.front());
            ++changed;
        } else if (const auto* chord = std::get_if<EventKind::NoteChord>(&kind)) {
            if (chord->pitches.size() != map.pitches.size()) continue;
            for (std::size_t i = 0; i < chord->pitches.size(); ++i) move(chord->pitches[i], map.pitches[i]);
            ++changed;
        } else if (const auto* symbol = std::get_if<EventKind::ChordSymbol>(&kind)) {
            if (octaveMove) continue;
            plan.replacements.push_back(SourceReplacement{map.head, chordRootText(symbol->symbol.root + amount, resolution)});
            if (symbol->symbol.bass && map.bass && map.bass->count() > 1) {
                plan.replacements.push_back(
                    SourceReplacement{IntRange{map.bass->lowerBound + 1, map.bass->upperBound},
                                      chordRootText(*symbol->symbol.bass + amount, resolution)});
            }
            ++changed;
        }
    }
    if (changed == 0) throw SourceRefusal("Put the cursor on a note.");
    std::stable_sort(plan.replacements.begin(), plan.replacements.end(),
                     [](const SourceReplacement& a, const SourceReplacement& b) {
                         return a.range.lowerBound < b.range.lowerBound;
                     });
    plan.message = "Transposed " + std::string(changed == 1 ? "1 event" : std::to_string(changed) + " events") +
                   " by " + text::lowercased(title(command)) + ".";
    return plan;
}

} // namespace ondrel::sketch
