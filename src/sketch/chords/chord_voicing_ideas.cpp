// A selected chord of notes: its inversions and octave moves, thinner forms, and the other
// degree chords of the scale led from it.

#include "sketch/chords/ideas.hpp"

#include "sketch/chords/step_readout.hpp"
#include "sketch/text/integer_math.hpp"

#include <algorithm>
#include <array>
#include <set>

namespace ondrel::sketch {

namespace {

std::set<std::int64_t> slotSet(const std::vector<Pitch>& pitches) {
    std::set<std::int64_t> result;
    for (const Pitch& pitch : pitches) result.insert(pitch.slot());
    return result;
}

std::set<std::int64_t> classSet(std::int64_t root, const ChordSteps& steps) {
    std::set<std::int64_t> result;
    for (const std::int64_t step : steps) result.insert(floorMod(floorMod(root, 24) + step, 24));
    return result;
}

// The pitches with one of them moved an octave, sorted; the pitch stays when it cannot move.
std::vector<Pitch> withOctaveMove(std::vector<Pitch> pitches, std::size_t at, bool up) {
    if (const auto moved = pitches[at].transposed(Interval::octave(up))) pitches[at] = *moved;
    std::sort(pitches.begin(), pitches.end());
    return pitches;
}

IdeaItem thinItem(const char* id, const char* short_, const char* detail, const char* help,
                  const std::vector<Pitch>& rest) {
    const StepContent content =
        rest.size() == 1 ? StepContent::note(rest.front()) : StepContent::noteChord(rest);
    return IdeaItem{id, IdeaSource::pitchLabels(rest), IdeaSource::token(content), short_, detail, IdeaTone::plain,
                    false, "", help, IdeaAction::replace(content)};
}

} // namespace

std::optional<ChordShape> IdeaSource::degreeChord(const std::vector<Pitch>& matching, const IdeaContext& context) {
    if (!context.resolution) return std::nullopt;
    std::set<std::int64_t> classes;
    for (const Pitch& pitch : matching) classes.insert(floorMod(pitch.slot(), 24));
    for (const ChordSize size : allCases<ChordSize>()) {
        for (const DegreeChord& chord : ScaleChords::degreeChords(*context.resolution, size)) {
            if (classSet(chord.rootSlot, chord.steps) == classes) return ChordShape(chord.rootSlot, chord.steps);
        }
    }
    return std::nullopt;
}

std::optional<IdeaItem> IdeaSource::voicingItem(const std::string& key, const std::string& label,
                                                const StepContent& content, const std::vector<Pitch>& replacing) {
    const auto* chord = std::get_if<StepContent::NoteChord>(&content.value);
    if (chord == nullptr || chord->pitches.size() < 2 || slotSet(chord->pitches) == slotSet(replacing)) {
        return std::nullopt;
    }
    const std::string labels = pitchLabels(chord->pitches);
    return IdeaItem{"voicing." + key, labels, token(content), label, "The same notes, spread differently",
                    IdeaTone::plain, false, "", "Voice the chord as " + labels, IdeaAction::replace(content)};
}

std::vector<IdeaItem> IdeaSource::voicingItems(const std::vector<Pitch>& pitches, const IdeaContext& context) {
    std::vector<IdeaItem> items;
    if (pitches.empty()) return items;
    if (const auto shape = degreeChord(pitches, context)) {
        const std::int64_t octave = floorDiv(pitches.front().slot(), 24);
        for (const ChordInversion inversion : allCases<ChordInversion>()) {
            if (static_cast<std::size_t>(rawValue(inversion)) >= shape->steps.size()) continue;
            const StepContent content = ScaleChords::voicing(shape->rootSlot, shape->steps, inversion, octave,
                                                             context.range, context.resolution);
            const std::string label =
                inversion == ChordInversion::root ? "root position" : title(inversion) + " inversion";
            if (auto item = voicingItem(title(inversion), label, content, pitches)) items.push_back(std::move(*item));
        }
    }
    if (pitches.front().slot() + 24 <= Pitch::highestSlot) {
        const StepContent content = StepContent::noteChord(withOctaveMove(pitches, 0, true));
        if (auto item = voicingItem("up", "lowest note up an octave", content, pitches)) items.push_back(std::move(*item));
    }
    const std::int64_t lowered = pitches.back().slot() - 24;
    if (lowered >= 0 && lowered <= Pitch::highestSlot) {
        const StepContent content = StepContent::noteChord(withOctaveMove(pitches, pitches.size() - 1, false));
        if (auto item = voicingItem("down", "highest note down an octave", content, pitches)) {
            items.push_back(std::move(*item));
        }
    }
    return items;
}

std::vector<IdeaItem> IdeaSource::thinOutItems(const std::vector<Pitch>& pitches) {
    std::vector<IdeaItem> items;
    if (pitches.size() < 2) return items;
    items.push_back(thinItem("thin.top", "top note out", "Takes the top note out", "Remove the top note",
                             std::vector<Pitch>(pitches.begin(), pitches.end() - 1)));
    items.push_back(thinItem("thin.bottom", "bottom note out", "Takes the bottom note out", "Remove the bottom note",
                             std::vector<Pitch>(pitches.begin() + 1, pitches.end())));
    if (pitches.size() >= 3) {
        const Pitch& top = pitches.back();
        items.push_back(IdeaItem{"thin.keepTop", pitchLabel(top), token(StepContent::note(top)), "top note only",
                                 "Keeps only the top note", IdeaTone::plain, false, "", "Keep only the top note",
                                 IdeaAction::replace(StepContent::note(top))});
    }
    return items;
}

std::string IdeaSource::degreeLabel(const DegreeChord& chord, const std::optional<ChordScaleVerdict>& verdict) {
    static constexpr std::array<const char*, 10> numerals = {"I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX", "X"};
    std::string numeral = chord.degree >= 1 && chord.degree <= 10
                              ? numerals[static_cast<std::size_t>(chord.degree - 1)]
                              : std::to_string(chord.degree);
    if (chord.steps.size() >= 2 && chord.steps[1] <= 6) {
        std::transform(numeral.begin(), numeral.end(), numeral.begin(),
                       [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    }
    std::string size;
    switch (chord.size) {
    case ChordSize::triad: break;
    case ChordSize::seventh: size = "7"; break;
    case ChordSize::open:
        size = chord.openKind == OpenKind::sus2 ? "sus2" : chord.openKind == OpenKind::sus4 ? "sus4" : "5";
        break;
    case ChordSize::extended:
        size = chord.extendedKind == ExtendedKind::add9 ? "add9" : chord.extendedKind == ExtendedKind::ninth ? "9" : "6";
        break;
    }
    std::string outside;
    if (verdict && verdict->outOfScaleCount == 1) outside = " \u00B7 one note outside";
    if (verdict && verdict->outOfScaleCount > 1) {
        outside = " \u00B7 " + std::to_string(verdict->outOfScaleCount) + " notes outside";
    }
    return numeral + size + outside;
}

namespace {

// The items of the degree chords of the context's size, voiced from a previous chord (or
// in the chosen inversion), with their help and action made by `finish`.
template <typename Finish>
std::vector<IdeaItem> voicedDegreeItems(const IdeaContext& context, const std::optional<std::vector<Pitch>>& previous,
                                        Finish finish) {
    std::vector<IdeaItem> items;
    if (!context.resolution) return items;
    const ScaleResolution& resolution = *context.resolution;
    for (const DegreeChord& chord : ScaleChords::degreeChords(resolution, context.degreeSize)) {
        if (!chord.isPlainKind()) continue;
        const std::int64_t root = floorMod(chord.rootSlot, 24);
        const StepContent voiced =
            context.inversion ? ScaleChords::voicing(root, chord.steps, *context.inversion, context.bassOctave,
                                                     context.range, resolution)
                              : ScaleChords::voiceLed(root, chord.steps, previous, context.range, resolution);
        const auto* notes = std::get_if<StepContent::NoteChord>(&voiced.value);
        const StepContent content = notes && !notes->pitches.empty()
                                        ? voiced
                                        : ScaleChords::content(root, chord.steps, ChordBass::root(), true, resolution);
        std::optional<ChordScaleVerdict> verdict;
        if (context.chordVerdict) verdict = context.chordVerdict(ScaleChords::rootPosition(root, chord.steps, resolution));
        IdeaItem item;
        item.id = "degree." + std::to_string(chord.degree);
        item.title = ScaleChords::label(root, chord.steps, chord.openKind, chord.extendedKind, resolution);
        item.token = IdeaSource::token(voiced);
        item.short_ = IdeaSource::degreeLabel(chord, verdict);
        item.detail = IdeaSource::chordVerdictText(
            verdict, context, "Chord on the " + ordinal(chord.degree) + " of " + displayName(resolution));
        item.tone = IdeaSource::chordVerdictTone(verdict);
        finish(item, content);
        items.push_back(std::move(item));
    }
    return items;
}

} // namespace

std::vector<IdeaItem> IdeaSource::degreeChordItems(const std::vector<Pitch>& replacing, const IdeaContext& context) {
    return voicedDegreeItems(context, replacing, [&](IdeaItem& item, const StepContent& content) {
        item.action = IdeaAction::replace(content);
        item.help = help(item.title, item.action, context);
    });
}

std::vector<IdeaItem> IdeaSource::emptyStepDegreeChordItems(const IdeaContext& context,
                                                            const std::optional<std::vector<Pitch>>& voicing) {
    return voicedDegreeItems(context, voicing, [](IdeaItem& item, const StepContent& content) {
        item.action = IdeaAction::enter(content);
        item.help = "Insert " + item.title;
    });
}

} // namespace ondrel::sketch
