#include "sketch/model/scale_resolution.hpp"

#include "sketch/values/hashing.hpp"
#include "sketch/text/integer_math.hpp"
#include "sketch/text/unicode_text.hpp"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <limits>

namespace ondrel::sketch {

namespace {

bool hasBit(std::uint32_t mask, std::int64_t slot) {
    return slot >= 0 && slot < 24 && ((mask >> static_cast<unsigned>(slot)) & 1U) != 0;
}

std::int64_t bitsBelow(std::uint32_t mask, std::int64_t slot) {
    const std::uint32_t below = slot <= 0 ? 0U : (mask & ((1U << static_cast<unsigned>(slot)) - 1U));
    return std::popcount(below);
}

std::optional<std::size_t> indexOf(const std::vector<std::int64_t>& list, std::int64_t value) {
    auto found = std::find(list.begin(), list.end(), value);
    if (found == list.end()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(found - list.begin());
}

// Reading the current library loads it on first use; the spelling itself needs only the
// resolution's own scale, so the lock is not held while spelling.
void touchCurrentLibrary() { (void)ScaleLibrary::currentShared(); }

} // namespace

std::vector<std::int64_t> slots(std::uint32_t mask) {
    std::vector<std::int64_t> result;
    for (std::int64_t slot = 0; slot < 24; ++slot) {
        if (hasBit(mask, slot)) {
            result.push_back(slot);
        }
    }
    return result;
}

std::optional<Key> keyInForce(const Section* section, const std::vector<Section>& sections) {
    if (section == nullptr) {
        return sections.empty() ? std::nullopt : sections.front().key;
    }
    if (section->key) {
        return section->key;
    }
    for (auto other = sections.rbegin(); other != sections.rend(); ++other) {
        if (other->bars.lowerBound < section->bars.lowerBound && other->key) {
            return other->key;
        }
    }
    return std::nullopt;
}

std::optional<Key> key(const Form& form, std::int64_t atSection) {
    if (atSection < 0 || atSection >= static_cast<std::int64_t>(form.sections.size())) {
        return firstKey(form);
    }
    return keyInForce(&form.sections[static_cast<std::size_t>(atSection)], form.sections);
}

std::optional<ScaleRef> scaleRef(const Form& form, std::int64_t atSection) {
    const auto inForce = key(form, atSection);
    const std::string modeName = inForce ? inForce->mode : "major";
    const auto mode = fromRawValue<KeyMode>(modeName);
    if (!mode) {
        return std::nullopt;
    }
    return ScaleRef(scaleCode(*mode), inForce ? inForce->tonic : 0);
}

std::optional<Key> firstKey(const Form& form) {
    return form.sections.empty() ? std::nullopt : form.sections.front().key;
}

std::optional<std::int64_t> firstTonic(const Form& form) {
    const auto first = firstKey(form);
    return first ? std::optional<std::int64_t>(first->tonic) : std::nullopt;
}

std::optional<ScaleResolution> ScaleResolution::inForce(const Section* section, const Form* form,
                                                        const ScaleLibrary& library) {
    static const std::vector<Section> noSections;
    auto inForceKey = keyInForce(section, form != nullptr ? form->sections : noSections);
    if (!inForceKey) {
        if (form == nullptr) {
            return std::nullopt;
        }
        inForceKey = Key::cMajor();
    }
    const auto mode = fromRawValue<KeyMode>(inForceKey->mode);
    if (!mode) {
        return std::nullopt;
    }
    auto scale = library.scale(scaleCode(*mode));
    if (!scale) {
        return std::nullopt;
    }
    return ScaleResolution(std::move(*scale), inForceKey->tonic);
}

std::int64_t ScaleResolution::relativeSlot(const Pitch& pitch) const {
    return floorMod(pitch.pitchClassSlot() - root, 24);
}

bool ScaleResolution::contains(const Pitch& pitch) const {
    const auto r = relativeSlot(pitch);
    return hasBit(scale.up, r) || hasBit(scale.down, r);
}

std::optional<std::int64_t> ScaleResolution::degree(const Pitch& pitch) const {
    const auto r = relativeSlot(pitch);
    if (hasBit(scale.up, r)) {
        return 1 + bitsBelow(scale.up, r);
    }
    if (hasBit(scale.down, r)) {
        return 1 + bitsBelow(scale.down, r);
    }
    return std::nullopt;
}

std::int64_t ScaleResolution::degreeCount() const { return std::popcount(scale.up & 0xFFFFFFU); }

ScaleResolution::Coordinate ScaleResolution::nearestDegree(const Pitch& pitch) const {
    const std::int64_t g = pitch.slot() - root;
    const std::int64_t k = floorDiv(g, 24);
    const std::int64_t r = g - 24 * k;
    const auto up = slots(scale.up);
    const auto n = static_cast<std::int64_t>(up.size());
    if (n == 0) {
        return {0, g, false};
    }
    if (auto i = indexOf(up, r)) {
        return {n * k + static_cast<std::int64_t>(*i), 0, false};
    }
    const auto down = slots(scale.down);
    if (static_cast<std::int64_t>(down.size()) == n) {
        if (auto i = indexOf(down, r)) {
            return {n * k + static_cast<std::int64_t>(*i), 0, true};
        }
    }
    // Candidates are visited in ascending order, so on equal distance the lower one stays.
    Coordinate best;
    std::int64_t bestDistance = std::numeric_limits<std::int64_t>::max();
    for (std::int64_t m = k - 1; m <= k + 1; ++m) {
        for (std::int64_t j = 0; j < n; ++j) {
            const std::int64_t candidate = 24 * m + up[static_cast<std::size_t>(j)];
            const std::int64_t distance = std::llabs(g - candidate);
            if (distance < bestDistance) {
                bestDistance = distance;
                best = {n * m + j, g - candidate, false};
            }
        }
    }
    return best;
}

std::optional<Pitch> ScaleResolution::pitch(std::int64_t rung, std::int64_t offset, bool isDownForm) const {
    const auto up = slots(scale.up);
    const auto n = static_cast<std::int64_t>(up.size());
    if (n == 0) {
        return pitch(offset + root);
    }
    const std::int64_t k = floorDiv(rung, n);
    const std::int64_t i = rung - n * k;
    auto list = up;
    if (isDownForm) {
        auto down = slots(scale.down);
        if (static_cast<std::int64_t>(down.size()) == n) {
            list = std::move(down);
        }
    }
    return pitch(24 * k + root + list[static_cast<std::size_t>(i)] + offset);
}

std::optional<Pitch> ScaleResolution::pitch(std::int64_t slot) const {
    if (slot < 0 || slot > Pitch::highestSlot) {
        return std::nullopt;
    }
    touchCurrentLibrary();
    return scale.spell(slot, root);
}

Pitch ScaleResolution::spell(std::int64_t slot) const { return scale.spell(slot, root); }

Pitch ScaleResolution::respell(const Pitch& written) const {
    touchCurrentLibrary();
    return scale.spell(written.slot(), root);
}

Pitch spellSlot(std::int64_t slot, const std::optional<ScaleResolution>& resolution) {
    if (!resolution) {
        return Pitch(slot);
    }
    touchCurrentLibrary();
    return resolution->scale.spell(slot, resolution->root);
}

std::optional<std::int64_t> letterIndex(std::string_view character) {
    static constexpr std::string_view kLetters = "cdefgab";
    if (text::characterCount(character) != 1) {
        return std::nullopt;
    }
    const std::string lower = text::lowercased(character);
    if (lower.size() != 1) {
        return std::nullopt;
    }
    const auto found = kLetters.find(lower.front());
    if (found == std::string_view::npos) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(found);
}

std::optional<Pitch> ScaleResolution::pitch(std::string_view letter, const std::optional<Pitch>& near) const {
    const auto wanted = letterIndex(letter);
    if (!wanted) {
        return std::nullopt;
    }
    const std::int64_t centre = near ? near->slot() : 96;
    const std::uint32_t all = scale.up | scale.down;
    std::optional<std::int64_t> best;
    for (std::int64_t s = centre - 24; s <= centre + 24; ++s) {
        if (s < 0 || s > Pitch::highestSlot) {
            continue;
        }
        touchCurrentLibrary();
        const Pitch spelled = scale.spell(s, root);
        const bool inScale = hasBit(all, floorMod(spelled.pitchClassSlot() - root, 24));
        if (!inScale || spelled.letter != *wanted || (!near && spelled.octave != 4)) {
            continue;
        }
        if (!best || std::llabs(s - centre) < std::llabs(*best - centre)) {
            best = s;
        }
    }
    if (best) {
        return scale.spell(*best, root);
    }
    // The scale spells no pitch with that letter: take the natural letter nearest the centre.
    const std::int64_t natural = Pitch::letterSlots()[static_cast<std::size_t>(*wanted)];
    std::optional<std::int64_t> fallback;
    for (std::int64_t s = centre - 24; s <= centre + 24; ++s) {
        if (s < 0 || s > Pitch::highestSlot || floorMod(s - natural, 24) != 0 || (!near && s < 96)) {
            continue;
        }
        if (!fallback || std::llabs(s - centre) < std::llabs(*fallback - centre)) {
            fallback = s;
        }
    }
    if (!fallback) {
        return std::nullopt;
    }
    return Pitch::fromSlot(*fallback, *wanted);
}

std::optional<Pitch> ScaleResolution::pitchFrom(std::int64_t steps, const Pitch& from) const {
    const Coordinate at = nearestDegree(from);
    return pitch(at.rung + steps, at.offset, at.isDownForm);
}

std::optional<Pitch> ScaleResolution::pitchAbove(std::int64_t interval, const Pitch& from) const {
    if (interval < 2) {
        return std::nullopt;
    }
    const Coordinate at = nearestDegree(from);
    return pitch(at.rung + interval - 1, at.offset, at.isDownForm);
}

std::vector<std::string> enharmonicNames(const Pitch& pitch) {
    std::vector<std::string> names;
    for (const Pitch& other : pitch.enharmonicAlternatives()) {
        if (auto name = Pitch::vdName(other.letter, other.accidental, other.octave - 3)) {
            names.push_back(*name);
        }
    }
    return names;
}

} // namespace ondrel::sketch

std::size_t std::hash<ondrel::sketch::ScaleResolution>::operator()(
    const ondrel::sketch::ScaleResolution& resolution) const noexcept {
    std::size_t seed = std::hash<ondrel::sketch::Scale>{}(resolution.scale);
    ondrel::sketch::hashInto(seed, resolution.root);
    return seed;
}

std::size_t std::hash<ondrel::sketch::ScaleResolution::Coordinate>::operator()(
    const ondrel::sketch::ScaleResolution::Coordinate& coordinate) const noexcept {
    std::size_t seed = 0;
    ondrel::sketch::hashInto(seed, coordinate.rung);
    ondrel::sketch::hashInto(seed, coordinate.offset);
    ondrel::sketch::hashInto(seed, coordinate.isDownForm);
    return seed;
}
