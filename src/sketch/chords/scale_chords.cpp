#include "sketch/chords/scale_chords.hpp"

#include "sketch/text/integer_math.hpp"

#include <algorithm>

namespace ondrel::sketch {

const std::vector<ScaleChords::Candidate>& ScaleChords::candidates() {
    static const std::vector<Candidate> table = {
        {"", "", {0, 8, 14}},
        {"m", "m", {0, 6, 14}},
        {"dim", "\u00B0", {0, 6, 12}},
        {"aug", "aug", {0, 8, 16}},
        {"sus2", "sus2", {0, 4, 14}},
        {"sus4", "sus4", {0, 10, 14}},
        {"5", "5", {0, 14}},
        {"7", "7", {0, 8, 14, 20}},
        {"maj7", "maj7", {0, 8, 14, 22}},
        {"m7", "m7", {0, 6, 14, 20}},
        {"m7.5-", "m7\u266D5", {0, 6, 12, 20}},
        {"dim7", "\u00B07", {0, 6, 12, 18}},
        {"m7+", "m(maj7)", {0, 6, 14, 22}},
        {"maj7.5+", "maj7\u266F5", {0, 8, 16, 22}},
        {"7.5+", "7\u266F5", {0, 8, 16, 20}},
        {"6", "6", {0, 8, 14, 18}},
        {"m6", "m6", {0, 6, 14, 18}},
        {"9^7", "add9", {0, 8, 14, 28}},
        {"m9^7", "madd9", {0, 6, 14, 28}},
        {"9", "9", {0, 8, 14, 20, 28}},
        {"m9", "m9", {0, 6, 14, 20, 28}},
        {"maj9", "maj9", {0, 8, 14, 22, 28}},
        {"7sus4", "7sus4", {0, 10, 14, 20}},
    };
    return table;
}

const ScaleChords::Candidate* ScaleChords::candidate(const std::vector<std::int64_t>& steps) {
    const auto& all = candidates();
    const auto found = std::find_if(all.begin(), all.end(), [&](const Candidate& c) { return c.steps == steps; });
    return found == all.end() ? nullptr : &*found;
}

std::vector<std::int64_t> slotsInMask(std::uint32_t mask) {
    std::vector<std::int64_t> slots;
    for (std::int64_t i = 0; i < 24; ++i) {
        if (((mask >> i) & 1U) != 0) {
            slots.push_back(i);
        }
    }
    return slots;
}

std::vector<std::int64_t> ScaleChords::stack(const std::vector<std::int64_t>& slots, std::int64_t degree,
                                             const std::vector<std::int64_t>& offsets) {
    std::vector<std::int64_t> steps;
    if (slots.empty()) {
        return steps;
    }
    const auto n = static_cast<std::int64_t>(slots.size());
    const auto base = slots[static_cast<std::size_t>(degree)];
    for (const auto offset : offsets) {
        const auto g = degree + offset;
        const auto step = 24 * floorDiv(g, n) + slots[static_cast<std::size_t>(floorMod(g, n))] - base;
        if (step != 0 && step % 24 == 0) {
            continue;
        }
        steps.push_back(step);
    }
    return steps;
}

std::vector<DegreeChord> ScaleChords::degreeChords(const Scale& scale, std::int64_t root, ChordSize size) {
    const auto up = slotsInMask(scale.up);
    const auto n = static_cast<std::int64_t>(up.size());
    std::vector<DegreeChord> chords;
    if (n < 5 || n > 8) {
        return chords;
    }
    struct Variant {
        std::vector<std::int64_t> offsets;
        std::optional<OpenKind> open;
        std::optional<ExtendedKind> extended;
    };
    std::vector<Variant> variants;
    switch (size) {
    case ChordSize::triad: variants = {{{0, 2, 4}, {}, {}}}; break;
    case ChordSize::seventh: variants = {{{0, 2, 4, 6}, {}, {}}}; break;
    case ChordSize::open:
        variants = {{{0, 4}, OpenKind::fifth, {}}, {{0, 1, 4}, OpenKind::sus2, {}}, {{0, 3, 4}, OpenKind::sus4, {}}};
        break;
    case ChordSize::extended:
        variants = {{{0, 2, 4, 5}, {}, ExtendedKind::sixth},
                    {{0, 2, 4, n + 1}, {}, ExtendedKind::add9},
                    {{0, 2, 4, 6, 8}, {}, ExtendedKind::ninth}};
        break;
    }
    for (std::int64_t i = 0; i < n; ++i) {
        for (const auto& variant : variants) {
            DegreeChord chord;
            chord.degree = i + 1;
            chord.rootSlot = floorMod(root + up[static_cast<std::size_t>(i)], 24);
            chord.steps = stack(up, i, variant.offsets);
            chord.size = size;
            chord.openKind = variant.open;
            chord.extendedKind = variant.extended;
            chord.stacked = n != 7;
            chords.push_back(std::move(chord));
        }
    }
    return chords;
}

ChordWriting ScaleChords::degreeChord(std::int64_t rootSlot, const std::vector<std::int64_t>& steps,
                                      const Scale& scale, std::int64_t root) {
    ChordWriting writing;
    const auto r = floorMod(rootSlot, 24);
    if (const auto* known = candidate(steps)) {
        writing.isSymbol = true;
        std::string name = scale.spell(72 + r, root).noteText();
        std::erase_if(name, [](char c) { return c == '\'' || c == ','; });
        writing.rootName = std::move(name);
        if (!known->quality.empty()) {
            writing.quality = known->quality;
        }
        return writing;
    }
    for (const auto step : steps) {
        writing.notes.push_back(scale.spell(72 + r + step, root));
    }
    return writing;
}

} // namespace ondrel::sketch
