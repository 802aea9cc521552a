// The idea menu model: rows, tones, the drawer's fixed texts, the commands of a selected
// range, and the entry that chooses the builder for a context.

#include "sketch/chords/ideas.hpp"

#include "sketch/model/overloaded.hpp"
#include "sketch/pitch/entry_text.hpp"
#include "sketch/text/integer_math.hpp"

#include <algorithm>

namespace ondrel::sketch {

namespace {

IdeaItem rangeItem(std::string id, std::string title, std::string short_, std::string detail, std::string help,
                   RangeCommand command, std::string keyHint = "") {
    return IdeaItem{std::move(id),   std::move(title), "", std::move(short_), std::move(detail), IdeaTone::plain,
                    false,           std::move(keyHint), std::move(help), IdeaAction::command(std::move(command))};
}

IdeaRow labelOnly(std::string label) { return IdeaRow{std::move(label), {}}; }

} // namespace

bool IdeaRow::showsTabs() const {
    return tabs.size() >= 2 && std::all_of(tabs.begin(), tabs.end(), [](const IdeaTab& tab) { return !tab.title.empty(); });
}

std::vector<IdeaMenu> IdeaRow::menus() const {
    std::vector<IdeaMenu> all;
    for (const IdeaTab& tab : tabs) all.insert(all.end(), tab.sections.begin(), tab.sections.end());
    return all;
}

std::pair<IdeaTone, std::string> IdeaContext::tone(const Pitch& pitch) const {
    if (!resolution) return {IdeaTone::plain, ""};
    if (verdict) {
        const GuideVerdict judged = verdict(pitch);
        IdeaTone result = IdeaTone::plain;
        if (judged.scale) {
            result = std::visit(
                Overloaded{
                    [](const ScaleVerdict::InKey&) { return IdeaTone::inKey; },
                    [](const ScaleVerdict::Alternate&) { return IdeaTone::colour; },
                    [](const ScaleVerdict::Substitute&) { return IdeaTone::colour; },
                    [&](const ScaleVerdict::Out&) {
                        return std::holds_alternative<HarmonyVerdict::ChordTone>(judged.harmony.value) ? IdeaTone::colour
                                                                                                     : IdeaTone::out;
                    },
                },
                judged.scale->value);
        }
        return {result, judged.explanation(false)};
    }
    return {resolution->contains(pitch) ? IdeaTone::inKey : IdeaTone::out, ""};
}

std::string IdeaSource::nothingText() {
    return "Ideas appear here for whatever you select: a note, a chord or an empty step.";
}
std::string IdeaSource::rangeText() { return "Commands for the selected range: transform it, or make it a phrase."; }
std::string IdeaSource::keptText() { return "This bar is kept as written; edit the bar as text."; }
std::string IdeaSource::continuationText() {
    return "This continues a note from the bar before; select the note it starts on.";
}
std::string IdeaSource::keyboardText() { return "Ideas are for Edit. In Keyboard, play the notes in."; }

std::string IdeaSource::amountName(std::int64_t slots) {
    switch (slots) {
    case 1: return "a quarter tone";
    case 2: return "a semitone";
    case 24: return "an octave";
    default: return std::to_string(slots) + " quarter tones";
    }
}

std::string IdeaSource::transformKey(const Transform& transform) {
    return std::visit(Overloaded{
                          [](const Transform::Sequence& s) { return "sequence." + std::to_string(s.degrees); },
                          [](const Transform::Transpose& t) { return "transpose." + std::to_string(t.slots); },
                          [](const Transform::Invert&) { return std::string("invert"); },
                          [](const Transform::Retrograde&) { return std::string("retrograde"); },
                          [](const Transform::FitToScale&) { return std::string("fitToScale"); },
                          [](const Transform::RespellFromKey&) { return std::string("respellFromKey"); },
                      },
                      transform.value);
}

IdeaItem IdeaSource::sequenceItem(std::int64_t degrees) {
    const std::string direction = degrees > 0 ? "up" : "down";
    const std::uint64_t size = magnitude(degrees);
    const std::string amount = std::to_string(size) + " " + (size == 1 ? "degree" : "degrees");
    const Transform transform = Transform::sequence(degrees);
    return rangeItem("range." + transformKey(transform), "Sequence " + direction, amount,
                     "Copy the selected bars " + direction + " " + amount + " into the bars after",
                     "Sequence " + direction + " " + amount, RangeCommand::transform(transform));
}

IdeaItem IdeaSource::transposeItem(std::int64_t quarterTones) {
    const std::string direction = quarterTones > 0 ? "up" : "down";
    const std::string amount = amountName(static_cast<std::int64_t>(magnitude(quarterTones)));
    std::string hint;
    switch (quarterTones) {
    case 1: hint = "\u21E7\u2191"; break;
    case -1: hint = "\u21E7\u2193"; break;
    case 2: hint = "\u2325\u2191"; break;
    case -2: hint = "\u2325\u2193"; break;
    case 24: hint = "\u2318\u2191"; break;
    case -24: hint = "\u2318\u2193"; break;
    default: break;
    }
    const Transform transform = Transform::transpose(quarterTones);
    return rangeItem("range." + transformKey(transform), "Transpose " + direction, amount,
                     "Move every pitch " + direction + " " + amount, "Transpose " + direction + " " + amount,
                     RangeCommand::transform(transform), hint);
}

std::vector<IdeaTab> IdeaSource::rangeTabs() {
    IdeaMenu transform{"transform", "Transform", {}};
    transform.items.push_back(rangeItem("range.invert", "Invert", "around the first note",
                                        "Mirror the pitches around the first note", "Invert",
                                        RangeCommand::transform(Transform::invert())));
    transform.items.push_back(rangeItem("range.retrograde", "Retrograde", "backwards",
                                        "Play the selected steps backwards", "Retrograde",
                                        RangeCommand::transform(Transform::retrograde())));
    transform.items.push_back(rangeItem("range.fitToScale", "Fit to Scale", "to the nearest degree",
                                        "Move notes outside the scale to the nearest degree", "Fit to scale",
                                        RangeCommand::transform(Transform::fitToScale())));
    transform.items.push_back(rangeItem("range.respellFromKey", "Respell from Key", "names from the key",
                                        "Give the notes the names the key in force gives them; nothing moves",
                                        "Respell from key", RangeCommand::transform(Transform::respellFromKey())));
    for (const std::int64_t degrees : {1, 2, 3, 4, 5, 6, 7, -1, -2, -3, -4, -5, -6, -7}) {
        transform.items.push_back(sequenceItem(degrees));
    }
    for (const std::int64_t quarterTones : {1, -1, 2, -2, 24, -24}) transform.items.push_back(transposeItem(quarterTones));
    IdeaMenu phrase{"phrase", "Phrase", {}};
    phrase.items.push_back(rangeItem("range.makePhrase", "Make Phrase", "name it",
                                     "Name the range so it can be used again", "Make a phrase from the selected bars",
                                     RangeCommand::makePhrase()));
    phrase.items.push_back(rangeItem("range.usePhrase", "Use Phrase", "copy one in",
                                     "Copy a phrase in at the range's first bar",
                                     "Use a phrase from the first selected bar", RangeCommand::usePhrase()));
    return {IdeaTab{"range", "", {std::move(transform), std::move(phrase)}}};
}

StepContent IdeaSource::content(const std::vector<Pitch>& pitches) {
    if (pitches.size() == 1) return StepContent::note(pitches.front());
    std::vector<Pitch> sorted = pitches;
    std::sort(sorted.begin(), sorted.end());
    return StepContent::noteChord(std::move(sorted));
}

std::string IdeaSource::pitchLabel(const Pitch& pitch) {
    return noteDisplayName(pitch.letter, pitch.accidental) + std::to_string(pitch.octave);
}

IdeaRow IdeaSource::row(const IdeaContext& context) {
    using S = IdeaContext::Subject;
    return std::visit(
        Overloaded{
            [&](const S::Nothing&) { return labelOnly(nothingText()); },
            [&](const S::Range&) { return IdeaRow{rangeText(), rangeTabs()}; },
            [&](const S::Kept&) { return labelOnly(keptText()); },
            [&](const S::Continuation&) { return labelOnly(continuationText()); },
            [&](const S::Keyboard&) { return labelOnly(keyboardText()); },
            [&](const S::Selected& selected) {
                switch (context.kind) {
                case TrackKind::notes: return selectedNoteRow(selected.content, context);
                case TrackKind::chords: return chordStepRow(selected.content, context);
                case TrackKind::drums: return drumStepRow(selected.content);
                case TrackKind::figures: break;
                }
                return labelOnly(keptText());
            },
            [&](const S::Cursor& cursor) {
                switch (context.kind) {
                case TrackKind::notes: return emptyStepRow(cursor.before, context);
                case TrackKind::chords: return chordStepRow(std::nullopt, context);
                case TrackKind::drums: return drumStepRow(std::nullopt);
                case TrackKind::figures: break;
                }
                return labelOnly(keptText());
            },
        },
        context.subject.value);
}

} // namespace ondrel::sketch
