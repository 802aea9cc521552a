#include "sketch/chords/chord_name.hpp"

#include "sketch/values/hashing.hpp"
#include "sketch/pitch/entry_text.hpp"
#include "sketch/text/integer_math.hpp"
#include "sketch/text/unicode_text.hpp"

#include <algorithm>
#include <array>
#include <set>

namespace ondrel::sketch {

std::string ChordName::noteName(std::int64_t pitchClass, const std::optional<ScaleResolution>& resolution) {
    std::string name;
    if (resolution) {
        name = ScaleChords::noteName(pitchClass, *resolution);
    } else {
        const Pitch pitch(floorMod(pitchClass, 24));
        name = Pitch::vdName(pitch.letter, pitch.accidental, 0).value_or("c");
        std::erase_if(name, [](char c) { return c == '\'' || c == ','; });
    }
    if (const auto root = parseChordRoot(name)) return noteDisplayName(root->first, root->second);
    return text::uppercased(name);
}

std::optional<std::string> ChordName::degreeNumeral(const Pitch& root, const ChordSteps& steps,
                                                    const ScaleResolution& resolution) {
    static constexpr std::array<const char*, 12> numerals = {"i",   "ii", "iii", "iv", "v",  "vi",
                                                             "vii", "viii", "ix", "x",  "xi", "xii"};
    const auto degree = resolution.degree(root);
    if (!degree || *degree < 1 || *degree > 12) return std::nullopt;
    const std::string numeral = numerals[static_cast<std::size_t>(*degree - 1)];
    const bool minorThird = steps.size() >= 2 && steps[1] >= 5 && steps[1] <= 7;
    return minorThird ? numeral : text::uppercased(numeral);
}

std::optional<ChordName> ChordName::fromPitches(const std::vector<Pitch>& pitches,
                                                const std::optional<ScaleResolution>& resolution) {
    std::vector<Pitch> sorted = pitches;
    std::sort(sorted.begin(), sorted.end());
    std::vector<Pitch> distinct;
    for (const Pitch& pitch : sorted) {
        if (distinct.empty() || distinct.back().slot() != pitch.slot()) distinct.push_back(pitch);
    }
    std::set<std::int64_t> classes;
    for (const Pitch& pitch : distinct) classes.insert(floorMod(pitch.slot(), 24));
    if (classes.size() < 3) return std::nullopt;

    for (std::size_t r = 0; r < distinct.size(); ++r) {
        const std::int64_t rootSlot = distinct[r].slot();
        std::vector<ChordSteps> keys;
        if (r == 0) {
            ChordSteps stacked;
            for (const Pitch& pitch : distinct) stacked.push_back(pitch.slot() - rootSlot);
            keys.push_back(std::move(stacked));
        }
        std::set<std::int64_t> folded;
        for (const Pitch& pitch : distinct) folded.insert(floorMod(pitch.slot() - rootSlot, 24));
        keys.emplace_back(folded.begin(), folded.end());
        for (const ChordSteps& key : keys) {
            const auto* candidate = ScaleChords::candidate(key);
            if (candidate == nullptr) continue;
            const std::int64_t rootClass = floorMod(rootSlot, 24);
            const std::int64_t lowestClass = floorMod(distinct.front().slot(), 24);
            ChordName name;
            name.symbol = noteName(rootClass, resolution) + candidate->label;
            if (lowestClass != rootClass) name.bass = noteName(lowestClass, resolution);
            if (resolution) name.degree = degreeNumeral(distinct[r], key, *resolution);
            return name;
        }
    }
    return std::nullopt;
}

std::string ChordName::text() const { return bass ? symbol + "/" + *bass : symbol; }

} // namespace ondrel::sketch

std::size_t std::hash<ondrel::sketch::ChordName>::operator()(const ondrel::sketch::ChordName& name) const noexcept {
    std::size_t seed = 0;
    ondrel::sketch::hashInto(seed, name.symbol);
    ondrel::sketch::hashInto(seed, name.bass);
    ondrel::sketch::hashInto(seed, name.degree);
    return seed;
}
