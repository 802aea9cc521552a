// Chord shapes and names, and the chords a scale builds on its degrees.

#include "sketch/chords/scale_chords.hpp"

#include "sketch/model/overloaded.hpp"
#include "sketch/model/scale_verdicts.hpp"
#include "sketch/values/chord_quality.hpp"
#include "sketch/pitch/entry_text.hpp"
#include "sketch/text/integer_math.hpp"
#include "sketch/text/joined.hpp"
#include "sketch/text/unicode_text.hpp"

#include <algorithm>
#include <array>
#include <set>

namespace ondrel::sketch {

namespace {

bool inClosed(std::int64_t value, std::int64_t low, std::int64_t high) { return low <= value && value <= high; }

// The sign of a step's distance from its plain position.
std::string deviationSign(std::int64_t deviation) {
    switch (deviation) {
    case -2: return "\u266D";
    case -1: return "\U0001D133";
    case 1: return "\U0001D132";
    case 2: return "\u266F";
    default: return "";
    }
}

// The word of a fifth step, as it follows a third word or a sus.
std::string fifthWord(std::int64_t step) {
    switch (step) {
    case 12: return " dim";
    case 13: return " \U0001D1335";
    case 15: return " \U0001D1325";
    case 16: return " aug";
    default: return "";
    }
}

const std::map<std::int64_t, std::string>& thirdWords() {
    static const std::map<std::int64_t, std::string> words{
        {5, " sub"}, {6, "m"}, {7, " neu"}, {8, ""}, {9, " sup"}};
    return words;
}

std::string stepsFrom(const ChordSteps& steps, std::size_t first) {
    std::vector<std::string> parts;
    for (std::size_t i = first; i < steps.size(); ++i) parts.push_back(std::to_string(steps[i]));
    return text::joined(parts, " ");
}

std::vector<std::int64_t> patternOffsets(ChordSize size, std::optional<OpenKind> open,
                                         std::optional<ExtendedKind> extended, std::int64_t n) {
    switch (size) {
    case ChordSize::triad: return {0, 2, 4};
    case ChordSize::seventh: return {0, 2, 4, 6};
    case ChordSize::open:
        switch (open.value_or(OpenKind::fifth)) {
        case OpenKind::fifth: return {0, 4};
        case OpenKind::sus2: return {0, 1, 4};
        case OpenKind::sus4: return {0, 3, 4};
        }
        break;
    case ChordSize::extended:
        switch (extended.value_or(ExtendedKind::sixth)) {
        case ExtendedKind::sixth: return {0, 2, 4, 5};
        case ExtendedKind::add9: return {0, 2, 4, n + 1};
        case ExtendedKind::ninth: return {0, 2, 4, 6, 8};
        }
        break;
    }
    return {0, 2, 4};
}

struct ChordVariant {
    std::optional<OpenKind> open;
    std::optional<ExtendedKind> extended;
};

std::vector<ChordVariant> variantsOf(ChordSize size) {
    switch (size) {
    case ChordSize::open: return {{OpenKind::fifth, {}}, {OpenKind::sus2, {}}, {OpenKind::sus4, {}}};
    case ChordSize::extended:
        return {{{}, ExtendedKind::sixth}, {{}, ExtendedKind::add9}, {{}, ExtendedKind::ninth}};
    default: return {{}};
    }
}

constexpr std::array<std::pair<const char*, const char*>, 7> churchModes = {{
    {"MAJ", "Ionian"}, {"DOR", "Dorian"}, {"PHRY", "Phrygian"}, {"LYD", "Lydian"},
    {"MIX", "Mixolydian"}, {"MIN", "Aeolian"}, {"LOC", "Locrian"},
}};

std::uint32_t maskOf(const std::set<std::int64_t>& slotSet) {
    std::uint32_t mask = 0;
    for (const std::int64_t slot : slotSet) mask |= (1U << static_cast<unsigned>(slot));
    return mask;
}

} // namespace

std::string rawValue(ChordSize size) {
    switch (size) {
    case ChordSize::triad: return "triad";
    case ChordSize::seventh: return "seventh";
    case ChordSize::open: return "open";
    case ChordSize::extended: return "extended";
    }
    return "triad";
}

std::string rawValue(OpenKind kind) {
    switch (kind) {
    case OpenKind::fifth: return "fifth";
    case OpenKind::sus2: return "sus2";
    case OpenKind::sus4: return "sus4";
    }
    return "fifth";
}

std::string rawValue(ExtendedKind kind) {
    switch (kind) {
    case ExtendedKind::sixth: return "sixth";
    case ExtendedKind::add9: return "add9";
    case ExtendedKind::ninth: return "ninth";
    }
    return "sixth";
}

template <>
std::vector<ChordSize> allCases<ChordSize>() {
    return {ChordSize::triad, ChordSize::seventh, ChordSize::open, ChordSize::extended};
}
template <>
std::vector<OpenKind> allCases<OpenKind>() {
    return {OpenKind::fifth, OpenKind::sus2, OpenKind::sus4};
}
template <>
std::vector<ExtendedKind> allCases<ExtendedKind>() {
    return {ExtendedKind::sixth, ExtendedKind::add9, ExtendedKind::ninth};
}

ChordForm::ChordForm(const ChordSteps& steps) : value(NoteChord{}) {
    if (const auto* known = ScaleChords::candidate(steps)) {
        value = Symbol{known->quality.empty() ? std::nullopt : std::optional<std::string>(known->quality)};
    }
}

std::optional<std::int64_t> ChordBass::step(const ChordSteps& steps) const {
    const auto firstIn = [&](std::int64_t low, std::int64_t high) -> std::optional<std::int64_t> {
        for (std::size_t i = 1; i < steps.size(); ++i) {
            if (inClosed(steps[i], low, high)) return steps[i];
        }
        return std::nullopt;
    };
    if (std::holds_alternative<Third>(value)) return firstIn(5, 9);
    if (std::holds_alternative<Fifth>(value)) return firstIn(12, 16);
    if (std::holds_alternative<Seventh>(value)) {
        const bool diminished = std::find(steps.begin(), steps.end(), 12) != steps.end();
        for (std::size_t i = 1; i < steps.size(); ++i) {
            if (inClosed(steps[i], 19, 23) || (steps[i] == 18 && diminished)) return steps[i];
        }
    }
    return std::nullopt;
}

std::optional<std::int64_t> ChordBass::slot(std::int64_t rootSlot, const ChordSteps& steps) const {
    if (const auto* other = std::get_if<Other>(&value)) return floorMod(other->slot, 24);
    if (const auto found = step(steps)) return floorMod(rootSlot + *found, 24);
    return std::nullopt;
}

std::string ChordBass::caseName() const {
    return std::visit(Overloaded{
                          [](const Root&) -> std::string { return "root"; },
                          [](const Third&) -> std::string { return "third"; },
                          [](const Fifth&) -> std::string { return "fifth"; },
                          [](const Seventh&) -> std::string { return "seventh"; },
                          [](const Other&) -> std::string { return "other"; },
                      },
                      value);
}

std::vector<ChordBass> ChordBass::choices(const ChordSteps& steps) {
    std::vector<ChordBass> list{root()};
    for (const ChordBass& bass : {third(), fifth(), seventh()}) {
        if (bass.step(steps)) list.push_back(bass);
    }
    return list;
}

std::string title(ChordInversion inversion) {
    switch (inversion) {
    case ChordInversion::root: return "Root";
    case ChordInversion::first: return "1st";
    case ChordInversion::second: return "2nd";
    case ChordInversion::third: return "3rd";
    }
    return "Root";
}

std::int64_t rawValue(ChordInversion inversion) { return static_cast<std::int64_t>(inversion); }

template <>
std::optional<ChordInversion> fromRawValue<ChordInversion>(std::int64_t raw) {
    if (raw < 0 || raw > 3) return std::nullopt;
    return static_cast<ChordInversion>(raw);
}

template <>
std::vector<ChordInversion> allCases<ChordInversion>() {
    return {ChordInversion::root, ChordInversion::first, ChordInversion::second, ChordInversion::third};
}

ChordShape::ChordShape(std::int64_t rootSlot_, ChordSteps steps_)
    : rootSlot(floorMod(rootSlot_, 24)), steps(std::move(steps_)) {}

const std::vector<ScaleChords::Candidate>& ScaleChords::candidates() {
    static const std::vector<Candidate> table = [] {
        static const std::array<std::pair<const char*, const char*>, 23> rows = {{
            {"", ""},           {"m", "m"},
            {"dim", "\u00B0"},  {"aug", "aug"},
            {"sus2", "sus2"},   {"sus4", "sus4"},
            {"5", "5"},         {"7", "7"},
            {"maj7", "maj7"},   {"m7", "m7"},
            {"m7.5-", "m7\u266D5"}, {"dim7", "\u00B07"},
            {"m7+", "m(maj7)"}, {"maj7.5+", "maj7\u266F5"},
            {"7.5+", "7\u266F5"}, {"6", "6"},
            {"m6", "m6"},       {"9^7", "add9"},
            {"m9^7", "madd9"},  {"9", "9"},
            {"m9", "m9"},       {"maj9", "maj9"},
            {"7sus4", "7sus4"},
        }};
        std::vector<Candidate> list;
        for (const auto& [quality, label] : rows) {
            const std::string text = quality;
            std::optional<std::vector<int>> intervals =
                text.empty() ? std::optional<std::vector<int>>(std::vector<int>{0, 8, 14})
                             : ChordQualityParser::intervals(text);
            if (!intervals) continue;
            list.push_back(Candidate{text, label, ChordSteps(intervals->begin(), intervals->end())});
        }
        return list;
    }();
    return table;
}

const std::map<ChordSteps, const ScaleChords::Candidate*>& ScaleChords::candidatesBySteps() {
    static const std::map<ChordSteps, const Candidate*> bySteps = [] {
        std::map<ChordSteps, const Candidate*> map;
        for (const Candidate& candidate : candidates()) map.emplace(candidate.steps, &candidate);
        return map;
    }();
    return bySteps;
}

const ScaleChords::Candidate* ScaleChords::candidate(const ChordSteps& steps) {
    const auto& map = candidatesBySteps();
    const auto found = map.find(steps);
    return found == map.end() ? nullptr : found->second;
}

std::string ScaleChords::noteName(std::int64_t slot, const ScaleResolution& resolution) {
    const Pitch pitch = resolution.scale.spell(floorMod(slot, 24) + 72, resolution.root);
    std::string name = Pitch::vdName(pitch.letter, pitch.accidental, 0).value_or("c");
    std::erase_if(name, [](char c) { return c == '\'' || c == ','; });
    return name;
}

std::string ScaleChords::rootLabel(std::int64_t slot, const ScaleResolution& resolution) {
    const std::string name = noteName(slot, resolution);
    if (const auto root = parseChordRoot(name)) return noteDisplayName(root->first, root->second);
    return text::uppercased(name);
}

std::string ScaleChords::label(std::int64_t rootSlot, const ChordSteps& steps, std::optional<OpenKind> openKind,
                               std::optional<ExtendedKind> extendedKind, const ScaleResolution& resolution) {
    const std::string root = rootLabel(rootSlot, resolution);
    if (const auto* known = candidate(steps)) return root + known->label;
    return root + suffix(steps, openKind, extendedKind);
}

std::optional<std::string> ScaleChords::triadWord(const ChordSteps& steps) {
    if (steps.size() < 3) return std::nullopt;
    const auto third = thirdWords().find(steps[1]);
    if (third == thirdWords().end() || !inClosed(steps[2], 12, 16)) return std::nullopt;
    const std::string& word = third->second;
    if (steps[2] == 12 && steps[1] == 6) return "\u00B0";
    return word + fifthWord(steps[2]);
}

std::string ScaleChords::joinWords(const std::string& word, const std::string& added) {
    if (!word.empty()) {
        if (word.ends_with("m") || word.ends_with("\u00B0")) return word + added;
        return word + " " + added;
    }
    for (const char* sign : {"\u266D", "\u266F", "\U0001D133", "\U0001D132"}) {
        if (added.starts_with(sign)) return " " + added;
    }
    return added;
}

std::string ScaleChords::stepsText(const ChordSteps& steps) { return stepsFrom(steps, 0); }

std::string ScaleChords::suffix(const ChordSteps& steps, std::optional<OpenKind> openKind,
                                std::optional<ExtendedKind> extendedKind) {
    const auto numbered = [&] { return " " + stepsFrom(steps, 1); };
    if (openKind == OpenKind::sus2 || openKind == OpenKind::sus4) {
        const std::int64_t plain = openKind == OpenKind::sus2 ? 4 : 10;
        if (steps.size() == 3 && inClosed(steps[1] - plain, -2, 2) && inClosed(steps[2], 12, 16)) {
            return "sus" + deviationSign(steps[1] - plain) + (openKind == OpenKind::sus2 ? "2" : "4") +
                   fifthWord(steps[2]);
        }
        return numbered();
    }
    if (openKind == OpenKind::fifth) {
        if (steps.size() == 2 && inClosed(steps[1], 12, 16)) return steps[1] == 14 ? "5" : fifthWord(steps[1]);
        return numbered();
    }
    const auto triad = triadWord(steps);
    std::string extra;
    if (extendedKind) {
        if (triad) {
            if (*extendedKind == ExtendedKind::sixth && steps.size() == 4 && inClosed(steps[3], 16, 20)) {
                return joinWords(*triad, deviationSign(steps[3] - 18) + "6");
            }
            if (*extendedKind == ExtendedKind::add9 && steps.size() == 4 && inClosed(steps[3], 26, 30)) {
                return joinWords(*triad, "add" + deviationSign(steps[3] - 28) + "9");
            }
            if (*extendedKind == ExtendedKind::ninth && steps.size() == 5 && inClosed(steps[3], 18, 22) &&
                inClosed(steps[4], 26, 30)) {
                const std::string seventh = steps[3] == 20 ? "" : deviationSign(steps[3] - 20) + "7 ";
                return joinWords(*triad, seventh + deviationSign(steps[4] - 28) + "9");
            }
        }
        if (steps.size() >= 4) extra = " " + stepsFrom(steps, 3);
    }
    if (triad) return *triad + extra;
    if (steps.size() >= 3 && inClosed(steps[1], 8, 12) && inClosed(steps[2], 12, 16)) {
        return " sus" + deviationSign(steps[1] - 10) + "4" + fifthWord(steps[2]) + extra;
    }
    return numbered();
}

ChordSteps ScaleChords::stack(const std::vector<std::int64_t>& slots, std::int64_t degree,
                              const std::vector<std::int64_t>& offsets) {
    ChordSteps steps;
    if (slots.empty() || !isValidIndex(degree, slots.size())) return steps;
    const auto n = static_cast<std::int64_t>(slots.size());
    const std::int64_t base = slots[static_cast<std::size_t>(degree)];
    for (const std::int64_t offset : offsets) {
        const std::int64_t g = degree + offset;
        const std::int64_t step = 24 * floorDiv(g, n) + slots[static_cast<std::size_t>(floorMod(g, n))] - base;
        if (step != 0 && step % 24 == 0) continue;
        steps.push_back(step);
    }
    return steps;
}

std::vector<DegreeChord> ScaleChords::degreeChords(const ScaleResolution& resolution, ChordSize size) {
    const std::vector<std::int64_t> up = slots(resolution.scale.up);
    const auto n = static_cast<std::int64_t>(up.size());
    std::vector<DegreeChord> chords;
    if (n < 5 || n > 8) return chords;
    std::optional<std::vector<std::int64_t>> down;
    if (resolution.scale.down != resolution.scale.up) down = slots(resolution.scale.down);
    for (std::int64_t i = 0; i < n; ++i) {
        for (const ChordVariant& variant : variantsOf(size)) {
            const std::vector<std::int64_t> offsets = patternOffsets(size, variant.open, variant.extended, n);
            DegreeChord chord;
            chord.degree = i + 1;
            chord.rootSlot = floorMod(resolution.root + up[static_cast<std::size_t>(i)], 24);
            chord.steps = stack(up, i, offsets);
            chord.size = size;
            chord.openKind = variant.open;
            chord.extendedKind = variant.extended;
            chord.stacked = n != 7;
            if (down && static_cast<std::int64_t>(down->size()) == n) {
                const std::int64_t root = floorMod(resolution.root + (*down)[static_cast<std::size_t>(i)], 24);
                ChordSteps steps = stack(*down, i, offsets);
                if (root != chord.rootSlot || steps != chord.steps) chord.alternateShape = ChordShape(root, std::move(steps));
            }
            chords.push_back(std::move(chord));
        }
    }
    return chords;
}

bool DegreeChord::isPlainKind() const {
    return (!openKind || *openKind == OpenKind::fifth) && (!extendedKind || *extendedKind == ExtendedKind::sixth);
}

ChordShape DegreeChord::shape() const { return ChordShape(rootSlot, steps); }

std::optional<std::int64_t> DegreeChord::fifthStep() const {
    const std::size_t index = (size == ChordSize::open && openKind == OpenKind::fifth) ? 1 : 2;
    if (index < steps.size()) return steps[index];
    return std::nullopt;
}

std::optional<DegreeChord> DegreeChord::alternate() const {
    if (!alternateShape) return std::nullopt;
    DegreeChord chord = *this;
    chord.rootSlot = alternateShape->rootSlot;
    chord.steps = alternateShape->steps;
    chord.alternateShape.reset();
    return chord;
}

std::string DegreeChord::label(const ScaleResolution& resolution) const {
    return ScaleChords::label(floorMod(rootSlot, 24), steps, openKind, extendedKind, resolution);
}

StepContent DegreeChord::content(const ChordBass& bass, const ScaleResolution& resolution) const {
    return ScaleChords::content(floorMod(rootSlot, 24), steps, bass, false, resolution);
}

std::vector<RelatedChord> ScaleChords::relatedChords(const DegreeChord& chord, const ScaleResolution& resolution) {
    const std::int64_t root = floorMod(chord.rootSlot, 24);
    std::set<ChordShape> seen{ChordShape(root, chord.steps)};
    std::vector<RelatedChord> related;
    if (const auto fifth = chord.fifthStep()) {
        for (const std::int64_t third : {5, 6, 7, 8, 9}) {
            ChordShape shape(root, {0, third, *fifth});
            seen.insert(shape);
            related.push_back(RelatedChord{RelatedChord::Kind::thirdSize(), std::move(shape), std::nullopt,
                                           std::nullopt, std::nullopt});
        }
    }
    const std::vector<std::int64_t> up = slots(resolution.scale.up);
    const auto n = static_cast<std::int64_t>(up.size());
    const bool degreeInScale = chord.degree >= 1 && chord.degree <= n;
    if (degreeInScale) {
        for (const std::int64_t offset : {2, 3, 4}) {
            related.push_back(RelatedChord{RelatedChord::Kind::dyad(),
                                           ChordShape(root, stack(up, chord.degree - 1, {0, offset})), std::nullopt,
                                           std::nullopt, std::nullopt});
        }
    }
    const std::vector<std::int64_t> pattern = patternOffsets(chord.size, chord.openKind, chord.extendedKind, n);
    const ScaleLibrary library = ScaleLibrary::current();
    for (const ScaleSibling& sibling : ScaleSibling::siblings(resolution.scale)) {
        const auto scale = library.scale(sibling.code);
        if (!scale) continue;
        const std::vector<std::int64_t> siblingUp = slots(scale->up);
        if (static_cast<std::int64_t>(siblingUp.size()) != n || !degreeInScale) continue;
        const std::size_t index = static_cast<std::size_t>(chord.degree - 1);
        ChordShape shape(resolution.root + siblingUp[index], stack(siblingUp, chord.degree - 1, pattern));
        if (!seen.insert(shape).second) continue;
        related.push_back(RelatedChord{RelatedChord::Kind::borrowed(sibling.code, sibling.name), std::move(shape),
                                       ScaleResolution(*scale, resolution.root), chord.openKind, chord.extendedKind});
    }
    return related;
}

std::string RelatedChord::label(const ScaleResolution& resolution) const {
    const ScaleResolution& spelling = spelledBy ? *spelledBy : resolution;
    if (std::holds_alternative<Kind::Dyad>(kind.value) && !shape.steps.empty()) {
        return ScaleChords::rootLabel(shape.rootSlot, spelling) + "\u2013" +
               ScaleChords::rootLabel(shape.rootSlot + shape.steps.back(), spelling);
    }
    return ScaleChords::label(shape.rootSlot, shape.steps, openKind, extendedKind, spelling);
}

StepContent RelatedChord::content(const ChordBass& bass, const ScaleResolution& resolution) const {
    const ScaleResolution& spelling = spelledBy ? *spelledBy : resolution;
    return ScaleChords::content(shape.rootSlot, shape.steps, bass, std::holds_alternative<Kind::Dyad>(kind.value),
                                spelling);
}

std::string ScaleChords::modeName(std::int64_t degree, const Scale& scale, const ScaleLibrary& library) {
    const std::vector<std::int64_t> up = slots(scale.up);
    const auto n = static_cast<std::int64_t>(up.size());
    if (degree < 1 || degree > n) return scale.name;
    if (degree == 1) {
        for (const auto& [code, mode] : churchModes) {
            if (scale.code == code) return mode;
        }
        return scale.name;
    }
    std::set<std::int64_t> rotated;
    for (const std::int64_t u : up) rotated.insert(floorMod(u - up[static_cast<std::size_t>(degree - 1)], 24));
    const std::uint32_t rotation = maskOf(rotated);
    for (const auto& [code, mode] : churchModes) {
        const auto index = library.indexByCode.find(code);
        if (index == library.indexByCode.end() || !isValidIndex(index->second, library.scales.size())) continue;
        if (library.scales[static_cast<std::size_t>(index->second)].up == rotation) return mode;
    }
    for (const Scale& candidate : library.scales) {
        if (candidate.up == rotation) return candidate.name;
    }
    return "mode of " + scale.name + " on degree " + std::to_string(degree);
}

std::optional<Pitch> ScaleChords::degreePitch(std::int64_t degree, bool descending, const Pitch& near, bool centred,
                                              const std::optional<ClosedRange<Pitch>>& within,
                                              const ScaleResolution& resolution) {
    const std::vector<std::int64_t> up = slots(resolution.scale.up);
    std::vector<std::int64_t> list = up;
    if (descending) {
        const std::vector<std::int64_t> down = slots(resolution.scale.down);
        if (down.size() != up.size()) return std::nullopt;
        list = down;
    }
    if (degree < 1 || degree > static_cast<std::int64_t>(up.size())) return std::nullopt;
    const std::int64_t pitchClass = floorMod(resolution.root + list[static_cast<std::size_t>(degree - 1)], 24);
    std::int64_t low = 0;
    std::int64_t high = 216;
    std::int64_t target = centred ? 108 : near.slot();
    if (within) {
        low = within->lowerBound.slot();
        high = std::max(low, within->upperBound.slot());
        target = centred ? floorDiv(low + high, 2) : near.slot();
    }
    std::vector<std::int64_t> candidates;
    for (std::int64_t slot = low + floorMod(pitchClass - low, 24); slot <= high; slot += 24) candidates.push_back(slot);
    if (candidates.empty()) {
        const std::int64_t below = low - floorMod(low - pitchClass, 24);
        candidates = {below, below + 24};
    }
    std::int64_t best = candidates.front();
    for (const std::int64_t slot : candidates) {
        if (std::abs(slot - target) < std::abs(best - target)) best = slot;
    }
    if (best < 0 || best > Pitch::highestSlot) return std::nullopt;
    return resolution.scale.spell(best, resolution.root);
}

} // namespace ondrel::sketch
