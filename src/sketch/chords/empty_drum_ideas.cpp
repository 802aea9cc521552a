// An empty step of a notes track (notes to insert, the note before again or a step away, a
// rest, degree chords) and a step of a drums track (every drum to add or take out).

#include "sketch/chords/ideas.hpp"

#include "sketch/chords/step_readout.hpp"

#include <algorithm>
#include <cstdlib>

namespace ondrel::sketch {

std::optional<std::vector<IdeaItem>> IdeaSource::againItems(const std::optional<StepContent>& before,
                                                            const IdeaContext& context) {
    if (!before) return std::nullopt;
    std::vector<Pitch> pitches;
    if (const auto* note = std::get_if<StepContent::Note>(&before->value)) {
        pitches = {note->pitch};
    } else if (const auto* chord = std::get_if<StepContent::NoteChord>(&before->value)) {
        pitches = chord->pitches;
    } else {
        return std::nullopt;
    }
    std::vector<IdeaItem> items;
    const std::string labels = pitchLabels(pitches);
    const StepContent again = content(pitches);
    items.push_back(IdeaItem{"again.repeat", labels, token(again), "same again", "The same again", IdeaTone::plain,
                             false, "", "Insert " + labels + " again", IdeaAction::enter(again)});
    if (context.resolution) {
        for (const auto& [direction, step] : {std::pair<const char*, std::int64_t>{"up", 1}, {"down", -1}}) {
            std::vector<Pitch> moved;
            for (const Pitch& pitch : pitches) {
                const auto next = context.resolution->pitchFrom(step, pitch);
                if (!next) break;
                moved.push_back(*next);
            }
            if (moved.size() != pitches.size()) continue;
            const std::string title = pitchLabels(moved);
            const StepContent stepped = content(moved);
            const std::string way = direction;
            items.push_back(IdeaItem{"again." + way, title, token(stepped), "step " + way,
                                     "One step of " + displayName(*context.resolution) + " " + way, IdeaTone::plain,
                                     false, "", "Insert " + title + ", a step " + way + " from " + labels,
                                     IdeaAction::enter(stepped)});
        }
    }
    return items;
}

IdeaRow IdeaSource::emptyStepRow(const std::optional<StepContent>& before, const IdeaContext& context) {
    IdeaMenu scale{"scale", "Scale notes", {}};
    IdeaMenu colour{"colour", "Colour", {}};
    IdeaMenu outside{"outside", "Outside the scale", {}};
    const bool offersOutside = context.verdict && context.reference;
    for (const IdeaItem& item : insertNoteItems(context.reference, context)) {
        if (item.tone == IdeaTone::inKey || item.tone == IdeaTone::plain) {
            scale.items.push_back(item);
        } else if (item.tone == IdeaTone::colour) {
            colour.items.push_back(item);
        } else if (offersOutside) {
            const auto* enter = std::get_if<IdeaAction::Enter>(&item.action.value);
            const auto* note = enter ? std::get_if<StepContent::Note>(&enter->content.value) : nullptr;
            if (note && std::abs(note->pitch.slot() - context.reference->slot()) < 5) outside.items.push_back(item);
        }
    }
    IdeaMenu again{"again", "Again", againItems(before, context).value_or(std::vector<IdeaItem>{})};
    IdeaMenu rest{"rest",
                  "Rest",
                  {IdeaItem{"rest", "Rest", "", "", "Leave the step silent", IdeaTone::plain, false, "", "Insert a rest",
                            IdeaAction::enter(StepContent::rest())}}};
    std::optional<std::vector<Pitch>> voicing = context.previousVoicing;
    if (!voicing && context.reference) voicing = std::vector<Pitch>{*context.reference};
    IdeaMenu degree{"degree", "Degree chords", emptyStepDegreeChordItems(context, voicing)};
    return IdeaRow{"Ideas for this empty step",
                   tabs({{"note", "Note", {std::move(scale), std::move(colour), std::move(again), std::move(rest),
                                           std::move(outside)}},
                         {"chord", "Chord", {std::move(degree)}}})};
}

IdeaRow IdeaSource::drumStepRow(const std::optional<StepContent>& content) {
    std::vector<std::string> on;
    if (content) {
        if (const auto* drums = std::get_if<StepContent::Drums>(&content->value)) {
            for (const DrumHit& hit : drums->hits) on.push_back(hit.name);
        }
    }
    std::vector<IdeaMenu> menus;
    for (const DrumHit::Voice& voice : DrumHit::voices()) {
        auto menu = std::find_if(menus.begin(), menus.end(), [&](const IdeaMenu& m) { return m.title == voice.group; });
        if (menu == menus.end()) menu = menus.insert(menus.end(), IdeaMenu{"group." + voice.group, voice.group, {}});
        const bool isOn = std::find(on.begin(), on.end(), voice.name) != on.end();
        const auto key = DrumLetters::key(voice.name);
        std::string help;
        if (!content) {
            help = "Insert " + voice.title;
        } else if (isOn) {
            help = "Take " + voice.title + " out of this step";
        } else {
            help = "Add " + voice.title + " to this step";
        }
        menu->items.push_back(IdeaItem{"hit." + voice.name, voice.title, voice.name, "", voice.group,
                                              IdeaTone::plain, isOn, key ? key->label() : "", help,
                                              IdeaAction::toggleHit(DrumHit{voice.name})});
    }
    return IdeaRow{content ? "Ideas for this drum step" : "Ideas for this empty drum step",
                   {IdeaTab{"hits", "", std::move(menus)}}};
}

} // namespace ondrel::sketch
