// A step of a chords track: the scale's degree chords in four menus, and for a selected
// degree chord the same chord over other basses and the chords related to it.

#include "sketch/chords/ideas.hpp"

#include "sketch/model/overloaded.hpp"
#include "sketch/chords/step_readout.hpp"
#include "sketch/text/integer_math.hpp"
#include "sketch/text/joined.hpp"
#include "sketch/text/unicode_text.hpp"

namespace ondrel::sketch {

namespace {

std::string bassTitle(const ChordBass& bass) {
    if (std::holds_alternative<ChordBass::Third>(bass.value)) return "3rd in the bass";
    if (std::holds_alternative<ChordBass::Fifth>(bass.value)) return "5th in the bass";
    return "7th in the bass";
}

std::string relatedShort(const RelatedChord& chord) {
    return std::visit(Overloaded{
                          [](const RelatedChord::Kind::ThirdSize&) { return std::string("other third"); },
                          [](const RelatedChord::Kind::Dyad&) { return std::string("two notes"); },
                          [](const RelatedChord::Kind::Borrowed& borrowed) { return "from " + borrowed.name; },
                      },
                      chord.kind.value);
}

} // namespace

IdeaItem IdeaSource::degreeChordItem(const DegreeChord& chord, const ScaleResolution& resolution,
                                     const IdeaContext& context, bool descending,
                                     const std::optional<StepContent>& current) {
    const std::int64_t root = floorMod(chord.rootSlot, 24);
    std::optional<ChordScaleVerdict> verdict;
    if (context.chordVerdict) verdict = context.chordVerdict(ScaleChords::rootPosition(root, chord.steps, resolution));
    std::string id = "degree." + std::to_string(chord.degree);
    if (chord.openKind) {
        id += "." + rawValue(*chord.openKind);
    } else if (chord.extendedKind) {
        id += "." + rawValue(*chord.extendedKind);
    }
    if (descending) id += ".down";
    IdeaItem item;
    item.id = std::move(id);
    item.title = ScaleChords::label(root, chord.steps, chord.openKind, chord.extendedKind, resolution);
    item.short_ = degreeLabel(chord, verdict) + (descending ? " \u00B7 descending" : "");
    item.detail =
        chordVerdictText(verdict, context, "Chord on the " + ordinal(chord.degree) + " of " + displayName(resolution));
    item.tone = chordVerdictTone(verdict);
    item.action = action(chord.content(ChordBass::root(), resolution), current);
    item.help = help(item.title, item.action, context);
    return item;
}

bool IdeaSource::soundsAlike(const StepContent& a, const StepContent& b) {
    if (a.value.index() != b.value.index()) return false;
    return std::visit(
        Overloaded{
            [&](const StepContent::Note& note) {
                return note.pitch.slot() == std::get<StepContent::Note>(b.value).pitch.slot();
            },
            [&](const StepContent::NoteChord& chord) {
                const auto& other = std::get<StepContent::NoteChord>(b.value).pitches;
                if (chord.pitches.size() != other.size()) return false;
                for (std::size_t i = 0; i < other.size(); ++i) {
                    if (chord.pitches[i].slot() != other[i].slot()) return false;
                }
                return true;
            },
            [&](const StepContent::ChordSymbol& symbol) {
                const ChordSymbol& other = std::get<StepContent::ChordSymbol>(b.value).symbol;
                return symbol.symbol.root == other.root && symbol.symbol.quality == other.quality &&
                       symbol.symbol.bass == other.bass;
            },
            [&](const StepContent::Drums& drums) { return drums.hits == std::get<StepContent::Drums>(b.value).hits; },
            [](const auto&) { return true; },
        },
        a.value);
}

std::optional<DegreeChord> IdeaSource::degreeChord(const StepContent& soundingLike, const ScaleResolution& resolution) {
    for (const ChordSize size : allCases<ChordSize>()) {
        for (const DegreeChord& chord : ScaleChords::degreeChords(resolution, size)) {
            if (soundsAlike(chord.content(ChordBass::root(), resolution), soundingLike)) return chord;
        }
    }
    return std::nullopt;
}

IdeaRow IdeaSource::chordStepRow(const std::optional<StepContent>& content, const IdeaContext& context) {
    if (!context.resolution) {
        return IdeaRow{"No scale is in force here, so there are no degree chords. Type a chord into the step.", {}};
    }
    const ScaleResolution& resolution = *context.resolution;
    static const std::pair<const char*, std::pair<const char*, ChordSize>> menus[] = {
        {"Triads", {"triads", ChordSize::triad}},
        {"Sevenths", {"sevenths", ChordSize::seventh}},
        {"Open", {"open", ChordSize::open}},
        {"Extended", {"extended", ChordSize::extended}},
    };
    IdeaTabPlan chordTab{"chord", "Chord", {}};
    for (const auto& [title, spec] : menus) {
        const auto& [id, size] = spec;
        IdeaMenu menu{id, title, {}};
        const std::vector<DegreeChord> chords = ScaleChords::degreeChords(resolution, size);
        for (const DegreeChord& chord : chords) {
            menu.items.push_back(degreeChordItem(chord, resolution, context, false, content));
        }
        if (size != ChordSize::open) {
            for (const DegreeChord& chord : chords) {
                if (const auto alternate = chord.alternate()) {
                    menu.items.push_back(degreeChordItem(*alternate, resolution, context, true, content));
                }
            }
        }
        chordTab.menus.push_back(std::move(menu));
    }
    std::vector<IdeaTabPlan> plans{std::move(chordTab)};
    std::string label = "Ideas for this chord step";
    if (content) {
        if (const auto chord = degreeChord(*content, resolution)) {
            const std::int64_t root = floorMod(chord->rootSlot, 24);
            const std::string name = ScaleChords::label(root, chord->steps, chord->openKind, chord->extendedKind, resolution);
            IdeaMenu bass{"bass", "Bass", {}};
            for (const ChordBass& choice : ChordBass::choices(chord->steps)) {
                if (std::holds_alternative<ChordBass::Root>(choice.value)) continue;
                const std::string title = bassTitle(choice);
                bass.items.push_back(IdeaItem{"bass." + choice.caseName(), title, "", "slash chord",
                                              "Same chord, a different bass note", IdeaTone::plain, false, "",
                                              "Replace " + name + " with " + text::lowercased(title) + " of " + name,
                                              IdeaAction::replace(chord->content(choice, resolution))});
            }
            IdeaMenu related{"related", "Related", {}};
            for (const RelatedChord& other : ScaleChords::relatedChords(*chord, resolution)) {
                std::vector<std::string> steps;
                for (const std::int64_t step : other.shape.steps) steps.push_back(std::to_string(step));
                const std::string title = other.label(resolution);
                related.items.push_back(IdeaItem{
                    "related." + text::joined(steps, "-") + "." + std::to_string(other.shape.rootSlot), title, "",
                    relatedShort(other), "Related to " + name, IdeaTone::plain, false, "",
                    "Replace " + name + " with " + title, IdeaAction::replace(other.content(ChordBass::root(), resolution))});
            }
            plans.push_back(IdeaTabPlan{"bass", "Bass", {std::move(bass)}});
            plans.push_back(IdeaTabPlan{"related", "Related", {std::move(related)}});
            label = "Ideas for the chord " + name;
        }
    }
    return IdeaRow{std::move(label), tabs(plans)};
}

} // namespace ondrel::sketch
