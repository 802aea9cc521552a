#include "sketch/grid/transpose_spelling.hpp"

#include "sketch/model/phrase.hpp"
#include "sketch/values/note_name.hpp"
#include "sketch/text/integer_math.hpp"
#include "sketch/values/note_name.hpp"

#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace ondrel::sketch {

namespace {

// Far beyond any move that keeps a pitch within 0-214 or within a double accidental, and
// small enough that the arithmetic below cannot overflow.
constexpr std::int64_t kFarMove = 1'000'000;

std::string noteNameWithoutOctave(const std::string& name) {
    std::string result;
    for (char c : name) {
        if (c != '\'' && c != ',') {
            result += c;
        }
    }
    return result;
}

// The pitch-class name a chord root or bass takes after the move: the old name's letter
// moved by the interval's letters when that letter reaches the new class within a double
// accidental, else the class spelt afresh (counted as a respelling when the old name read).
std::string movedPitchClassName(const std::string& name, const Interval& interval, std::int64_t pitchClass,
                                const std::optional<ScaleResolution>& resolution, std::int64_t& respelled) {
    const std::int64_t letters = floorMod(interval.letters, std::int64_t{7});
    std::string result = respelledPitchName(name, letters, pitchClass);
    if (const auto parsed = NoteName::parse(name)) {
        const std::int64_t letter = floorMod(parsed->letter + letters, std::int64_t{7});
        if (!Pitch::fromSlot(pitchClass + 72, letter)) {
            ++respelled;
            return noteNameWithoutOctave(spellSlot(pitchClass + 72, resolution).noteText());
        }
    }
    return result;
}

// Moves a list of pitches as one chord; none when any pitch cannot move (every pitch is
// still stepped, so respellings are counted as they happen).
std::optional<std::vector<Pitch>> movedPitches(const std::vector<Pitch>& pitches, const Interval& interval,
                                               const std::optional<ScaleResolution>& resolution,
                                               std::int64_t& respelled, bool& outOfRange) {
    std::vector<Pitch> moved;
    moved.reserve(pitches.size());
    bool failed = false;
    for (const auto& pitch : pitches) {
        if (auto p = transposeSpelling(pitch, interval, resolution, respelled, outOfRange)) {
            moved.push_back(*p);
        } else {
            failed = true;
        }
    }
    if (failed) {
        return std::nullopt;
    }
    return moved;
}

} // namespace

std::optional<Pitch> transposeSpelling(const Pitch& pitch, const Interval& interval,
                                       const std::optional<ScaleResolution>& resolution, std::int64_t& respelled,
                                       bool& outOfRange) {
    if (pitch.letter < 0 || pitch.letter > 6 || interval.slots > kFarMove || interval.slots < -kFarMove ||
        pitch.octave > kFarMove || pitch.octave < -kFarMove) {
        outOfRange = true;
        return std::nullopt;
    }
    const std::int64_t target = pitch.slot() + interval.slots;
    if (target < 0 || target > Pitch::highestSlot) {
        outOfRange = true;
        return std::nullopt;
    }
    if (interval.letters <= kFarMove && interval.letters >= -kFarMove) {
        if (auto moved = pitch.transposed(interval)) {
            return moved;
        }
    }
    ++respelled;
    return spellSlot(target, resolution);
}

void transposeSpelling(Event& event, const Interval& interval, const std::optional<ScaleResolution>& resolution,
                       std::int64_t& respelled, bool& outOfRange) {
    std::optional<Event::Kind> newKind;
    bool clearTies = false;
    std::visit(
        [&](const auto& kind) {
            using T = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<T, Event::Kind::Note>) {
                if (auto moved = transposeSpelling(kind.pitch, interval, resolution, respelled, outOfRange)) {
                    newKind = Event::Kind::note(*moved);
                }
            } else if constexpr (std::is_same_v<T, Event::Kind::NoteChord>) {
                if (auto moved = movedPitches(kind.pitches, interval, resolution, respelled, outOfRange)) {
                    newKind = Event::Kind::noteChord(std::move(*moved));
                }
            } else if constexpr (std::is_same_v<T, Event::Kind::ChordSymbol>) {
                // Chord symbols name pitch classes, so they wrap around the octave and never
                // leave the range.
                const std::int64_t shift = floorMod(interval.slots, std::int64_t{24});
                ChordSymbol symbol = kind.symbol;
                symbol.root = floorMod(kind.symbol.root + shift, std::int64_t{24});
                symbol.rootName = movedPitchClassName(kind.symbol.rootName, interval, symbol.root, resolution, respelled);
                if (kind.symbol.bass) {
                    const std::int64_t bass = floorMod(*kind.symbol.bass + shift, std::int64_t{24});
                    const std::string oldName =
                        kind.symbol.bassName ? *kind.symbol.bassName : pitchClassName(*kind.symbol.bass);
                    symbol.bass = bass;
                    symbol.bassName = movedPitchClassName(oldName, interval, bass, resolution, respelled);
                }
                newKind = Event::Kind::chordSymbol(std::move(symbol));
                clearTies = true;
            }
        },
        event.kind().value);
    if (newKind) {
        event.setKind(std::move(*newKind));
    }
    if (clearTies) {
        event.pitchTies.clear();
    }
    if (event.grace) {
        for (auto& note : event.grace->notes) {
            if (auto moved = movedPitches(note.pitches, interval, resolution, respelled, outOfRange)) {
                note.pitches = std::move(*moved);
            }
        }
    }
}

std::optional<std::string> transposeNoteName(const std::string& name, const Interval& interval, bool pitchClassOnly,
                                             const std::optional<ScaleResolution>& resolution,
                                             std::int64_t& respelled, bool& outOfRange) {
    const auto parsed = NoteName::parse(name);
    if (!parsed) {
        return std::nullopt;
    }
    const auto pitch = Pitch::fromComponents(*parsed);
    if (!pitch) {
        return std::nullopt;
    }
    if (pitchClassOnly) {
        const std::int64_t pitchClass =
            floorMod(floorMod(pitch->slot(), std::int64_t{24}) + floorMod(interval.slots, std::int64_t{24}),
                     std::int64_t{24});
        return movedPitchClassName(name, interval, pitchClass, resolution, respelled);
    }
    const auto moved = transposeSpelling(*pitch, interval, resolution, respelled, outOfRange);
    if (!moved) {
        return std::nullopt;
    }
    return moved->noteText();
}

Verbatim transposedSpelling(const Verbatim& verbatim, const Interval& interval,
                            const std::optional<ScaleResolution>& resolution, std::int64_t& respelled,
                            bool& outOfRange) {
    return verbatim.rewritingSpans([&](const std::string& span, bool isChordName) {
        return transposeNoteName(span, interval, isChordName, resolution, respelled, outOfRange);
    });
}

} // namespace ondrel::sketch
