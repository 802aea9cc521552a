#include "sketch/pitch/pitch.hpp"

#include "sketch/text/integer_math.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace ondrel::sketch {

namespace {

// A letter outside 0-6 can only come from a corrupt caller: stop rather than guess.
std::int64_t letterSlotOf(std::int64_t letter) {
    if (letter < 0 || letter > 6) {
        std::fprintf(stderr, "Pitch: letter number %lld outside 0-6\n", static_cast<long long>(letter));
        std::abort();
    }
    return Pitch::letterSlots()[static_cast<std::size_t>(letter)];
}

struct DefaultSpelling {
    std::int64_t letter;
    std::int64_t accidental;
};

constexpr std::array<DefaultSpelling, 24> defaultSpellings = {{
    {0, 0},  {0, 1},  {0, 2},  {1, -1}, {1, 0},  {1, 1},  {1, 2},  {2, -1},
    {2, 0},  {3, -1}, {3, 0},  {3, 1},  {3, 2},  {4, -1}, {4, 0},  {4, 1},
    {4, 2},  {5, -1}, {5, 0},  {5, 1},  {6, -2}, {6, -1}, {6, 0},  {0, -1},
}};

bool accidentalInRange(std::int64_t accidental) { return accidental >= -4 && accidental <= 4; }

} // namespace

Interval::Interval(const Pitch& from, const Pitch& to)
    : letters((to.letter + 7 * to.octave) - (from.letter + 7 * from.octave)),
      slots(to.slot() - from.slot()) {}

const std::array<std::int64_t, 7>& Pitch::letterSlots() {
    static constexpr std::array<std::int64_t, 7> table = {0, 4, 8, 10, 14, 18, 22};
    return table;
}

Pitch::Pitch(std::int64_t slot) {
    const auto& spelling = defaultSpellings[static_cast<std::size_t>(floorMod(slot, 24))];
    letter = spelling.letter;
    accidental = spelling.accidental;
    octave = floorDiv(slot - accidental - letterSlotOf(letter), 24);
}

Pitch::Pitch(std::string_view noteName) {
    const auto components = NoteName::parse(noteName);
    if (!components) {
        throw NoteName::Error::invalidToken(std::string(noteName));
    }
    letter = components->letter;
    accidental = components->accidental;
    octave = components->octave();
}

std::optional<Pitch> Pitch::fromSlot(std::int64_t slot, std::int64_t letter) {
    if (letter < 0 || letter > 6) {
        return std::nullopt;
    }
    const std::int64_t base = letterSlotOf(letter);
    const std::int64_t d = floorMod(slot - base, 24);
    const std::int64_t accidental = d < 13 ? d : d - 24;
    if (!accidentalInRange(accidental)) {
        return std::nullopt;
    }
    return Pitch(letter, accidental, floorDiv(slot - accidental - base, 24));
}

std::optional<Pitch> Pitch::fromLetter(std::int64_t letter, std::int64_t accidental,
                                       std::int64_t octave) {
    if (letter < 0 || letter > 6 || !accidentalInRange(accidental)) {
        return std::nullopt;
    }
    return Pitch(letter, accidental, octave);
}

std::optional<Pitch> Pitch::fromComponents(const NoteName::Components& components) {
    return fromLetter(components.letter, components.accidental, components.octave());
}

std::int64_t Pitch::slot(std::int64_t pitchClass, std::int64_t octave) {
    return octave * 24 + pitchClass - (pitchClass == 23 ? 24 : 0);
}

std::vector<Pitch> Pitch::spellings(std::int64_t slot) {
    std::vector<Pitch> all;
    for (std::int64_t letter = 0; letter < 7; ++letter) {
        if (const auto pitch = fromSlot(slot, letter)) {
            all.push_back(*pitch);
        }
    }
    std::stable_sort(all.begin(), all.end(), [](const Pitch& a, const Pitch& b) {
        const auto magA = a.accidental < 0 ? -a.accidental : a.accidental;
        const auto magB = b.accidental < 0 ? -b.accidental : b.accidental;
        if (magA != magB) {
            return magA < magB;
        }
        if ((a.accidental > 0) != (b.accidental > 0)) {
            return a.accidental > 0;
        }
        return a.letter < b.letter;
    });
    return all;
}

std::optional<std::string> Pitch::vdName(std::int64_t letter, std::int64_t accidental,
                                         std::int64_t marks) {
    if (letter < 0 || letter > 6) {
        return std::nullopt;
    }
    const auto& table = NoteName::suffixes();
    const auto suffix = table.find(accidental);
    if (suffix == table.end()) {
        return std::nullopt;
    }
    std::string name(1, "cdefgab"[letter]);
    name += suffix->second;
    if (marks > 0) {
        name.append(static_cast<std::size_t>(marks), '\'');
    } else if (marks < 0) {
        name.append(static_cast<std::size_t>(-marks), ',');
    }
    return name;
}

std::int64_t Pitch::slot() const { return octave * 24 + letterSlotOf(letter) + accidental; }

std::int64_t Pitch::pitchClassSlot() const { return floorMod(slot(), 24); }

bool Pitch::isInRange() const {
    const auto s = slot();
    return s >= 0 && s <= highestSlot;
}

bool Pitch::lies(const Pitch& low, const Pitch& high) const {
    const auto s = slot();
    return low.slot() <= s && s <= high.slot();
}

std::vector<Pitch> Pitch::enharmonicAlternatives() const {
    auto all = spellings();
    std::erase(all, *this);
    return all;
}

std::optional<Pitch> Pitch::transposed(const Interval& interval) const {
    const std::int64_t n = letter + 7 * octave + interval.letters;
    const std::int64_t newLetter = floorMod(n, 7);
    const std::int64_t newOctave = floorDiv(n, 7);
    const std::int64_t target = slot() + interval.slots;
    const std::int64_t newAccidental = target - (newOctave * 24 + letterSlotOf(newLetter));
    if (!accidentalInRange(newAccidental) || target < 0 || target > highestSlot) {
        return std::nullopt;
    }
    return Pitch(newLetter, newAccidental, newOctave);
}

std::string Pitch::noteText() const {
    return vdName(letter, accidental, octave - 3).value_or("c");
}

std::string Pitch::defaultSpelledName() const { return Pitch(slot()).noteText(); }

std::string Pitch::flatSpelledName() const {
    const std::int64_t s = slot();
    Pitch spelled(s);
    if (spelled.accidental == 2) {
        if (const auto flat = fromSlot(s, spelled.letter + 1)) {
            spelled = *flat;
        }
    }
    return spelled.noteText();
}

bool Pitch::operator<(const Pitch& other) const {
    const auto a = slot();
    const auto b = other.slot();
    if (a != b) {
        return a < b;
    }
    return letter < other.letter;
}

} // namespace ondrel::sketch
