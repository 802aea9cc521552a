#include "sketch/model/phrase.hpp"

#include "sketch/values/model_error.hpp"
#include "sketch/values/names.hpp"
#include "sketch/text/integer_math.hpp"

#include <limits>

namespace ondrel::sketch {

namespace {

constexpr std::int64_t saturated = std::numeric_limits<std::int64_t>::max();

std::int64_t addSaturating(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) {
        return a < 0 ? std::numeric_limits<std::int64_t>::min() : saturated;
    }
    return sum;
}

std::int64_t multiplySaturating(std::int64_t a, std::int64_t b) {
    std::int64_t product = 0;
    if (__builtin_mul_overflow(a, b, &product)) {
        return ((a < 0) != (b < 0)) ? std::numeric_limits<std::int64_t>::min() : saturated;
    }
    return product;
}

std::optional<Pitch> readNoteName(const std::string& text) {
    auto components = NoteName::parse(text);
    if (!components) {
        return std::nullopt;
    }
    return Pitch(components->letter, components->accidental, components->octave());
}

std::string withoutOctaveMarks(std::string name) {
    std::string result;
    for (char c : name) {
        if (c != '\'' && c != ',') {
            result += c;
        }
    }
    return result;
}

// The English name of a pitch class (0-23) in its default spelling.
std::string defaultClassName(std::int64_t pitchClass) {
    return withoutOctaveMarks(Pitch(floorMod(pitchClass, 24)).noteText());
}

} // namespace

PhraseTransposition PhraseTransposition::make(const std::string& from, const std::string& to) {
    auto a = readNoteName(from);
    auto b = readNoteName(to);
    if (!a || !b) {
        throw ModelError::invalidPhraseTransposition(from + " " + to);
    }
    return PhraseTransposition{from, to, b->slot() - a->slot(), Interval(*a, *b)};
}

PhraseTransposition PhraseTransposition::makeQuarterTones(const std::string& from, std::int64_t quarterTones) {
    auto a = readNoteName(from);
    if (!a) {
        throw ModelError::invalidPhraseTransposition(from);
    }
    std::int64_t target = 0;
    if (__builtin_add_overflow(a->slot(), quarterTones, &target) || target < 0 || target > Pitch::highestSlot) {
        throw ModelError::invalidPhraseTransposition(from);
    }
    return make(from, Pitch(target).noteText());
}

std::int64_t UnfoldPart::bars() const {
    if (const auto* literal = std::get_if<Literal>(&value)) {
        return literal->bars;
    }
    return std::get<Use>(value).use.bars;
}

std::int64_t TrackItem::writtenBarCount() const {
    if (const auto* literal = std::get_if<Literal>(&value)) {
        return literal->bars;
    }
    if (const auto* use = std::get_if<Use>(&value)) {
        return use->use.bars;
    }
    std::int64_t sum = 0;
    for (const auto& part : std::get<Unfold>(value).body) {
        sum = addSaturating(sum, part.bars());
    }
    return sum;
}

std::int64_t TrackItem::barCount() const {
    if (const auto* unfold = std::get_if<Unfold>(&value)) {
        if (unfold->body.empty()) {
            return 0;
        }
        return multiplySaturating(unfold->count, writtenBarCount());
    }
    return writtenBarCount();
}

namespace {

template <typename Item, typename Literal>
void appendLiteral(std::vector<Item>& list, std::int64_t bars) {
    if (bars <= 0) {
        return;
    }
    if (!list.empty()) {
        if (auto* last = std::get_if<Literal>(&list.back().value)) {
            last->bars = addSaturating(last->bars, bars);
            return;
        }
    }
    // Built in place: a temporary item moved into the list leaves the optimiser unsure
    // which alternative it holds.
    list.emplace_back(Literal{bars});
}

} // namespace

std::vector<TrackItem> normalizeTrackItems(const std::vector<TrackItem>& items) {
    std::vector<TrackItem> result;
    bool structured = false;
    for (const auto& item : items) {
        if (const auto* literal = std::get_if<TrackItem::Literal>(&item.value)) {
            appendLiteral<TrackItem, TrackItem::Literal>(result, literal->bars);
        } else if (std::holds_alternative<TrackItem::Use>(item.value)) {
            result.push_back(item);
            structured = true;
        } else {
            const auto& unfold = std::get<TrackItem::Unfold>(item.value);
            std::vector<UnfoldPart> body;
            for (const auto& part : unfold.body) {
                if (const auto* literal = std::get_if<UnfoldPart::Literal>(&part.value)) {
                    appendLiteral<UnfoldPart, UnfoldPart::Literal>(body, literal->bars);
                } else {
                    body.push_back(part);
                }
            }
            result.push_back(TrackItem::unfold(unfold.count, std::move(body)));
            structured = true;
        }
    }
    if (!structured) {
        result.clear();
    }
    return result;
}

namespace {

bool phraseAllows(TrackKind kind, const EventKind& event) {
    using K = EventKind;
    if (std::holds_alternative<K::Rest>(event.value) || std::holds_alternative<K::Spacer>(event.value)) {
        return true;
    }
    switch (kind) {
    case TrackKind::notes:
        return std::holds_alternative<K::Note>(event.value) || std::holds_alternative<K::NoteChord>(event.value);
    case TrackKind::chords:
        return std::holds_alternative<K::NoteChord>(event.value) || std::holds_alternative<K::ChordSymbol>(event.value);
    case TrackKind::drums:
        return std::holds_alternative<K::Drums>(event.value);
    case TrackKind::figures:
        return std::holds_alternative<K::Figure>(event.value);
    }
    return false;
}

template <typename Visit>
void forEachEvent(const Bar& bar, Visit visit) {
    for (const auto& event : bar.events) {
        visit(event);
    }
    for (const auto& voice : bar.voices) {
        for (const auto& event : voice.events) {
            visit(event);
        }
    }
}

} // namespace

void Phrase::check(const std::string& name, TrackKind kind, const std::vector<Bar>& bars) {
    if (bars.empty()) {
        throw ModelError::invalidPhrase(name, "a phrase holds at least one bar");
    }
    for (std::size_t i = 0; i < bars.size(); ++i) {
        if (bars[i].number != static_cast<std::int64_t>(i) + 1) {
            throw ModelError::invalidPhrase(name, "its bars are numbered from 1");
        }
    }
    for (const auto& bar : bars) {
        const std::string number = std::to_string(bar.number);
        bool clef = false;
        bool foreign = false;
        forEachEvent(bar, [&](const Event& event) {
            clef = clef || std::holds_alternative<EventKind::Clef>(event.kind().value);
            foreign = foreign || !phraseAllows(kind, event.kind());
        });
        if (clef) {
            throw ModelError::invalidPhrase(name, "bar " + number + " holds a \\clef, which belongs to a track's own bar");
        }
        if (foreign) {
            throw ModelError::invalidPhrase(name, "bar " + number + " holds something a " + rawValue(kind) +
                                                      " phrase cannot hold");
        }
        if (bar.filledLength() == Fraction::zero()) {
            throw ModelError::invalidPhrase(name, "bar " + number + " is empty");
        }
    }
}

Phrase Phrase::make(std::string name, TrackKind kind, std::vector<Bar> bars) {
    if (variableNameProblem(name)) {
        throw ModelError::invalidPhraseName(name);
    }
    check(name, kind, bars);
    return Phrase{std::move(name), kind, std::move(bars)};
}

// MARK: moving music by an interval

std::string respelledPitchName(const std::string& name, std::int64_t letters, std::int64_t slot) {
    const std::int64_t pitchClass = floorMod(slot, 24);
    auto pitch = readNoteName(name);
    if (!pitch) {
        return defaultClassName(pitchClass);
    }
    std::int64_t letter = floorMod(pitch->letter + letters, 7);
    auto spelled = Pitch::fromSlot(3 * 24 + pitchClass, letter);
    if (!spelled) {
        return defaultClassName(pitchClass);
    }
    return withoutOctaveMarks(spelled->noteText());
}

std::optional<std::string> transposedPitchText(const std::string& text, bool chordMode, std::int64_t letters,
                                               std::int64_t slots, bool& outOfRange) {
    auto pitch = readNoteName(text);
    if (!pitch) {
        return std::nullopt;
    }
    if (chordMode) {
        return respelledPitchName(text, letters, floorMod(pitch->pitchClassSlot() + slots, 24));
    }
    auto moved = pitch->transposed(Interval(letters, slots));
    if (!moved) {
        outOfRange = true;
        return std::nullopt;
    }
    return moved->noteText();
}

Event Event::transposed(std::int64_t letters, std::int64_t slots, bool& outOfRange) const {
    Event result = *this;
    std::visit(
        [&](const auto& k) {
            using T = std::decay_t<decltype(k)>;
            if constexpr (std::is_same_v<T, Kind::Note>) {
                auto moved = k.pitch.transposed(Interval(letters, slots));
                if (!moved) {
                    outOfRange = true;
                } else {
                    result.setKind(Kind::note(*moved));
                }
            } else if constexpr (std::is_same_v<T, Kind::NoteChord>) {
                std::vector<Pitch> moved;
                for (const auto& pitch : k.pitches) {
                    const auto& letterSlots = Pitch::letterSlots();
                    if (pitch.letter < 0 || pitch.letter > 6) {
                        outOfRange = true;
                        return;
                    }
                    std::int64_t newLetter = floorMod(pitch.letter + letters, 7);
                    std::int64_t newOctave = floorDiv(pitch.octave * 7 + pitch.letter + letters, 7);
                    std::int64_t newSlot = pitch.slot() + slots;
                    std::int64_t accidental =
                        newSlot - (newOctave * 24 + letterSlots[static_cast<std::size_t>(newLetter)]);
                    if (accidental < -4 || accidental > 4 || newSlot < 0 || newSlot > Pitch::highestSlot) {
                        outOfRange = true;
                        return;
                    }
                    moved.emplace_back(newLetter, accidental, newOctave);
                }
                result.setKind(Kind::noteChord(std::move(moved)));
            } else if constexpr (std::is_same_v<T, Kind::ChordSymbol>) {
                sketch::ChordSymbol symbol = k.symbol;
                symbol.root = floorMod(k.symbol.root + slots, 24);
                symbol.rootName = respelledPitchName(k.symbol.rootName, letters, symbol.root);
                if (k.symbol.bass) {
                    std::int64_t bass = floorMod(*k.symbol.bass + slots, 24);
                    std::string oldName = k.symbol.bassName ? *k.symbol.bassName : defaultClassName(*k.symbol.bass);
                    symbol.bass = bass;
                    symbol.bassName = respelledPitchName(oldName, letters, bass);
                }
                result.assignKind(Kind::chordSymbol(std::move(symbol)));
            }
        },
        kind().value);
    if (grace) {
        if (auto moved = grace->transposed(letters, slots)) {
            result.grace = *moved;
        } else {
            outOfRange = true;
        }
    }
    return result;
}

std::optional<Bar> Bar::transposed(const Interval& interval, std::int64_t newNumber) const {
    if (interval.letters == 0 && interval.slots == 0) {
        Bar copy = *this;
        copy.number = newNumber;
        return copy;
    }
    bool outOfRange = false;
    Bar result = *this;
    result.number = newNumber;
    for (auto& event : result.events) {
        event = event.transposed(interval.letters, interval.slots, outOfRange);
    }
    // A voice keeps its onset, tuplet runs and trailing commands: only pitches move.
    for (auto& voice : result.voices) {
        for (auto& event : voice.events) {
            event = event.transposed(interval.letters, interval.slots, outOfRange);
        }
    }
    if (verbatim) {
        result.verbatim = verbatim->rewritingSpans([&](const std::string& span, bool chordName) {
            return transposedPitchText(span, chordName, interval.letters, interval.slots, outOfRange);
        });
    }
    if (outOfRange) {
        return std::nullopt;
    }
    return result;
}

} // namespace ondrel::sketch
