// The texts and operations every idea builder shares, and the 24 notes that can replace a
// selected note.

#include "sketch/chords/ideas.hpp"

#include "sketch/model/overloaded.hpp"
#include "sketch/chords/step_readout.hpp"
#include "sketch/text/integer_math.hpp"
#include "sketch/text/joined.hpp"

#include <algorithm>

namespace ondrel::sketch {

namespace {

std::string pitchToken(const Pitch& pitch) {
    return Pitch::vdName(pitch.letter, pitch.accidental, pitch.octave - 3).value_or("c");
}

// The slot of a quarter-tone class nearest a slot, within the written range; the lower
// of two equally near.
std::int64_t nearestSlotOfClass(std::int64_t pitchClass, std::int64_t near) {
    std::optional<std::int64_t> best;
    for (std::int64_t slot = pitchClass; slot <= Pitch::highestSlot; slot += 24) {
        if (!best || std::abs(slot - near) < std::abs(*best - near)) best = slot;
    }
    return best.value_or(pitchClass);
}

std::string distanceWords(std::int64_t quarterTones) {
    switch (quarterTones) {
    case 1: return "a quarter tone";
    case 2: return "a semitone";
    case 4: return "a whole tone";
    default: return std::to_string(quarterTones) + " quarter tones";
    }
}

// Whether the candidate is the scale's next degree above (+1) or below (-1) the reference.
bool isDegreeStep(const Pitch& candidate, const Pitch& reference, std::int64_t step,
                  const ScaleResolution& resolution) {
    const auto moved = resolution.pitchFrom(step, reference);
    return moved && moved->slot() == candidate.slot();
}

} // namespace

std::string IdeaSource::pitchLabels(const std::vector<Pitch>& pitches) {
    std::vector<std::string> labels;
    for (const Pitch& pitch : pitches) labels.push_back(pitchLabel(pitch));
    return text::joined(labels, " ");
}

std::string IdeaSource::token(const StepContent& content) {
    if (const auto* note = std::get_if<StepContent::Note>(&content.value)) return pitchToken(note->pitch);
    if (const auto* chord = std::get_if<StepContent::NoteChord>(&content.value)) {
        std::vector<std::string> names;
        for (const Pitch& pitch : chord->pitches) names.push_back(pitchToken(pitch));
        return "<" + text::joined(names, " ") + ">";
    }
    return "";
}

std::string IdeaSource::subjectName(const IdeaContext& context) {
    const auto* selected = std::get_if<IdeaContext::Subject::Selected>(&context.subject.value);
    if (selected == nullptr) return "this step";
    return std::visit(Overloaded{
                          [](const StepContent::ChordSymbol&) { return std::string("this chord"); },
                          [](const StepContent::NoteChord& chord) { return pitchLabels(chord.pitches); },
                          [](const StepContent::Note& note) { return pitchLabel(note.pitch); },
                          [](const auto&) { return std::string("this step"); },
                      },
                      selected->content.value);
}

std::string IdeaSource::help(const std::string& label, const IdeaAction& action, const IdeaContext& context) {
    if (std::holds_alternative<IdeaAction::Replace>(action.value)) {
        return "Replace " + subjectName(context) + " with " + label;
    }
    return "Insert " + label;
}

IdeaAction IdeaSource::action(const StepContent& content, const std::optional<StepContent>& subject) {
    return subject ? IdeaAction::replace(content) : IdeaAction::enter(content);
}

std::string IdeaSource::chordVerdictText(const std::optional<ChordScaleVerdict>& verdict, const IdeaContext& context,
                                         const std::string& fallback) {
    if (!verdict || !context.resolution || !verdict->worst) return fallback;
    const std::string& name = context.resolution->scale.name;
    const std::int64_t outside = verdict->outOfScaleCount;
    if (outside <= 0) return "all its notes are in " + name;
    if (outside == 1) return "one of its notes is outside " + name;
    return std::to_string(outside) + " of its notes are outside " + name;
}

IdeaTone IdeaSource::chordVerdictTone(const std::optional<ChordScaleVerdict>& verdict) {
    if (!verdict) return IdeaTone::plain;
    if (verdict->outOfScaleCount == 1) return IdeaTone::colour;
    if (verdict->outOfScaleCount > 1) return IdeaTone::out;
    return verdict->worst ? IdeaTone::inKey : IdeaTone::plain;
}

std::vector<IdeaTab> IdeaSource::tabs(const std::vector<IdeaTabPlan>& plans) {
    std::vector<IdeaTab> result;
    for (const IdeaTabPlan& plan : plans) {
        IdeaTab tab{plan.id, plan.title, {}};
        for (const IdeaMenu& menu : plan.menus) {
            if (!menu.items.empty()) tab.sections.push_back(menu);
        }
        if (!tab.sections.empty()) result.push_back(std::move(tab));
    }
    return result;
}

std::string IdeaSource::noteShort(const Pitch& candidate, const std::optional<Pitch>& reference,
                                  const IdeaContext& context) {
    if (!context.resolution) return "";
    const ScaleResolution& resolution = *context.resolution;
    if (reference) {
        if (isDegreeStep(candidate, *reference, 1, resolution)) return "step up";
        if (isDegreeStep(candidate, *reference, -1, resolution)) return "step down";
    }
    std::optional<ScaleVerdict> verdict;
    if (context.verdict) verdict = context.verdict(candidate).scale;
    if (!verdict) verdict = resolution.verdict(candidate);
    return std::visit(Overloaded{
                          [](const ScaleVerdict::Alternate&) { return std::string("descending"); },
                          [](const ScaleVerdict::Substitute& substitute) { return "from " + substitute.name; },
                          [&](const ScaleVerdict::Out&) {
                              if (!reference || reference->slot() == candidate.slot()) return std::string("outside");
                              const std::int64_t distance = candidate.slot() - reference->slot();
                              return distanceWords(std::abs(distance)) + (distance > 0 ? " up" : " down");
                          },
                          [](const ScaleVerdict::InKey& inKey) { return ordinal(inKey.degree); },
                      },
                      verdict->value);
}

std::string IdeaSource::noteDetail(const Pitch& candidate, const std::optional<Pitch>& reference,
                                   const IdeaContext& context, const std::string& fallback) {
    if (!context.resolution) return fallback;
    const ScaleResolution& resolution = *context.resolution;
    if (reference) {
        if (isDegreeStep(candidate, *reference, 1, resolution)) return "Next note up in " + displayName(resolution);
        if (isDegreeStep(candidate, *reference, -1, resolution)) return "Next note down in " + displayName(resolution);
    }
    if (!fallback.empty()) return fallback;
    return StepReadout::scaleRow({candidate}, resolution).value;
}

std::string IdeaSource::keyHint(const Pitch& candidate, const std::optional<Pitch>& reference,
                                const IdeaContext& context) {
    if (!context.resolution) return "";
    for (const char* letter : {"A", "B", "C", "D", "E", "F", "G"}) {
        const auto typed = context.resolution->pitch(std::string_view(letter), reference);
        if (typed && typed->slot() == candidate.slot()) return letter;
    }
    return "";
}

namespace {

// The note of quarter-tone class `offset` above the root nearest a slot, as an idea without
// its help and action; the note itself beside it.
std::pair<IdeaItem, Pitch> noteIdea(std::int64_t offset, std::int64_t near, const std::optional<Pitch>& reference,
                                    const IdeaContext& context) {
    const std::int64_t root = context.resolution ? context.resolution->root : 0;
    const Pitch candidate = spellSlot(nearestSlotOfClass(floorMod(root + offset, 24), near), context.resolution);
    const auto [tone, explanation] = context.tone(candidate);
    IdeaItem item;
    item.id = "note." + std::to_string(offset);
    item.title = IdeaSource::pitchLabel(candidate);
    item.token = pitchToken(candidate);
    item.short_ = IdeaSource::noteShort(candidate, reference, context);
    item.detail = IdeaSource::noteDetail(candidate, reference, context, explanation);
    item.tone = tone;
    item.keyHint = IdeaSource::keyHint(candidate, reference, context);
    return {std::move(item), candidate};
}

} // namespace

std::vector<IdeaItem> IdeaSource::noteChoices(const Pitch& replacing, const IdeaContext& context) {
    std::vector<IdeaItem> items;
    for (std::int64_t d = 0; d < 24; ++d) {
        auto [item, candidate] = noteIdea(d, replacing.slot(), replacing, context);
        item.action = IdeaAction::replace(StepContent::note(candidate));
        item.help = help(item.title, item.action, context);
        items.push_back(std::move(item));
    }
    return items;
}

std::vector<IdeaItem> IdeaSource::insertNoteItems(const std::optional<Pitch>& reference, const IdeaContext& context) {
    std::vector<IdeaItem> items;
    for (std::int64_t d = 0; d < 24; ++d) {
        auto [item, candidate] = noteIdea(d, reference ? reference->slot() : 96, reference, context);
        item.help = "Insert " + item.title;
        item.action = IdeaAction::enter(StepContent::note(candidate));
        items.push_back(std::move(item));
    }
    return items;
}

} // namespace ondrel::sketch
