// A selected note: notes added above it, chords built on it, grace notes before it, and the
// row of a selected note or chord of notes.

#include "sketch/chords/ideas.hpp"

#include "sketch/pitch/entry_text.hpp"
#include "sketch/chords/step_readout.hpp"
#include "sketch/text/integer_math.hpp"
#include "sketch/text/joined.hpp"
#include "sketch/text/unicode_text.hpp"

#include <algorithm>

namespace ondrel::sketch {

namespace {

struct AboveRow {
    const char* title;
    std::int64_t number;
    std::int64_t quarterTones;
};

struct ChordOnRow {
    const char* title;
    const char* word;
    ChordSize size;
};

// The degree numbers stacked on a note when the scale has no fitting degree chord.
std::vector<std::int64_t> stackedDegrees(ChordSize size) {
    switch (size) {
    case ChordSize::triad: return {3, 5};
    case ChordSize::seventh: return {3, 5, 7};
    case ChordSize::open: return {5};
    case ChordSize::extended: break;
    }
    return {};
}

std::optional<ChordSteps> fixedShape(ChordSize size) {
    switch (size) {
    case ChordSize::triad: return ChordSteps{0, 8, 14};
    case ChordSize::seventh: return ChordSteps{0, 8, 14, 20};
    case ChordSize::open: return ChordSteps{0, 14};
    case ChordSize::extended: break;
    }
    return std::nullopt;
}

} // namespace

std::vector<IdeaItem> IdeaSource::aboveItems(const Pitch& pitch, const IdeaContext& context) {
    static constexpr AboveRow rows[] = {{"A third", 3, 8}, {"A fifth", 5, 14}, {"A sixth", 6, 18}, {"An octave", 8, 24}};
    std::vector<IdeaItem> items;
    for (const AboveRow& row : rows) {
        std::optional<Pitch> candidate;
        const std::int64_t plain = pitch.slot() + row.quarterTones;
        if (plain <= Pitch::highestSlot) candidate = spellSlot(plain, context.resolution);
        if (context.resolution) {
            if (const auto degree = context.resolution->pitchFrom(row.number - 1, pitch)) candidate = degree;
        }
        if (!candidate || candidate->slot() == pitch.slot()) continue;
        std::vector<Pitch> chord{pitch, *candidate};
        std::sort(chord.begin(), chord.end());
        const auto [tone, explanation] = context.tone(*candidate);
        std::string detail = explanation;
        if (detail.empty() && context.resolution) detail = StepReadout::scaleRow({*candidate}, context.resolution).value;
        const StepContent content = StepContent::noteChord(chord);
        items.push_back(IdeaItem{"above." + std::to_string(row.number), row.title, token(content),
                                 pitchLabel(*candidate), detail, tone, false, "\u2325" + std::to_string(row.number),
                                 "Add " + text::lowercased(row.title) + " above " + pitchLabel(pitch),
                                 IdeaAction::replace(content)});
    }
    return items;
}

std::optional<ChordSteps> IdeaSource::chordShape(const Pitch& on, ChordSize size, const IdeaContext& context) {
    if (!context.resolution) return fixedShape(size);
    const std::int64_t pitchClass = floorMod(on.slot(), 24);
    for (const DegreeChord& chord : ScaleChords::degreeChords(*context.resolution, size)) {
        if (!chord.isPlainKind() || chord.rootSlot != pitchClass) continue;
        if (size == ChordSize::open && chord.openKind != OpenKind::fifth) continue;
        return chord.steps;
    }
    const std::vector<std::int64_t> degrees = stackedDegrees(size);
    if (degrees.empty()) return std::nullopt;
    ChordSteps steps{0};
    for (const std::int64_t degree : degrees) {
        const auto tone = context.resolution->pitchFrom(degree - 1, on);
        if (!tone) return std::nullopt;
        steps.push_back(tone->slot() - on.slot());
    }
    return steps;
}

std::vector<IdeaItem> IdeaSource::chordOnItems(const Pitch& pitch, const IdeaContext& context) {
    static constexpr ChordOnRow rows[] = {
        {"Triad", "triad", ChordSize::triad}, {"Seventh", "seventh", ChordSize::seventh}, {"Open fifth", "open", ChordSize::open}};
    std::vector<IdeaItem> items;
    for (const ChordOnRow& row : rows) {
        const auto shape = chordShape(pitch, row.size, context);
        if (!shape) continue;
        const StepContent chord = ScaleChords::voicing(floorMod(pitch.slot(), 24), *shape, ChordInversion::root,
                                                       floorDiv(pitch.slot(), 24), context.range, context.resolution);
        const auto* notes = std::get_if<StepContent::NoteChord>(&chord.value);
        const std::vector<Pitch> pitches = notes ? notes->pitches : std::vector<Pitch>{};
        std::optional<ChordScaleVerdict> verdict;
        if (context.chordVerdict) verdict = context.chordVerdict(pitches);
        std::vector<std::string> names;
        for (const Pitch& tone : pitches) names.push_back(noteDisplayName(tone.letter, tone.accidental));
        const std::string title = row.title;
        items.push_back(IdeaItem{"chordOn." + std::string(row.word), title, token(chord), text::joined(names, " "),
                                 chordVerdictText(verdict, context, title + " on " + pitchLabel(pitch)),
                                 chordVerdictTone(verdict), false, "",
                                 "Replace " + pitchLabel(pitch) + " with a " + text::lowercased(title) + " on it",
                                 IdeaAction::replace(chord)});
    }
    return items;
}

std::vector<IdeaItem> IdeaSource::graceItems(const Pitch& pitch, const IdeaContext& context) {
    std::vector<IdeaItem> items;
    if (!context.resolution) return items;
    const std::pair<std::int64_t, std::pair<const char*, const char*>> rows[] = {{1, {"above", "From above"}},
                                                                                 {-1, {"below", "From below"}}};
    for (const auto& [step, names] : rows) {
        const auto grace = context.resolution->pitchFrom(step, pitch);
        if (!grace || grace->slot() == pitch.slot()) continue;
        const auto [tone, explanation] = context.tone(*grace);
        items.push_back(IdeaItem{"grace." + std::string(names.first), names.second,
                                 token(StepContent::note(*grace)), pitchLabel(*grace),
                                 explanation.empty() ? "An acciaccatura before the note" : explanation, tone, false, "",
                                 "Add " + pitchLabel(*grace) + " as a grace note before " + pitchLabel(pitch),
                                 IdeaAction::graceNote(*grace)});
    }
    return items;
}

IdeaRow IdeaSource::selectedNoteRow(const StepContent& content, const IdeaContext& context) {
    if (const auto* note = std::get_if<StepContent::Note>(&content.value)) {
        IdeaMenu scale{"scale", "Scale notes", {}};
        IdeaMenu colour{"colour", "Colour", {}};
        for (IdeaItem& item : noteChoices(note->pitch, context)) {
            if (item.tone == IdeaTone::inKey || item.tone == IdeaTone::plain) {
                scale.items.push_back(std::move(item));
            } else if (item.tone == IdeaTone::colour) {
                colour.items.push_back(std::move(item));
            }
        }
        return IdeaRow{"Ideas for the note " + pitchLabel(note->pitch),
                       tabs({{"change", "Change", {std::move(scale), std::move(colour)}},
                             {"add",
                              "Add",
                              {{"above", "Above", aboveItems(note->pitch, context)},
                               {"chordOn", "Chord on it", chordOnItems(note->pitch, context)},
                               {"grace", "Grace", graceItems(note->pitch, context)}}}})};
    }
    const auto* chord = std::get_if<StepContent::NoteChord>(&content.value);
    if (chord == nullptr || chord->pitches.empty()) return IdeaRow{nothingText(), {}};
    std::vector<Pitch> pitches = chord->pitches;
    std::sort(pitches.begin(), pitches.end());
    return IdeaRow{"Ideas for the chord " + pitchLabels(pitches),
                   tabs({{"voicing",
                          "Voicing",
                          {{"inversions", "Inversions", voicingItems(pitches, context)},
                           {"thinOut", "Thin out", thinOutItems(pitches)}}},
                         {"change", "Change", {{"degree", "Degree chords", degreeChordItems(pitches, context)}}}})};
}

} // namespace ondrel::sketch
