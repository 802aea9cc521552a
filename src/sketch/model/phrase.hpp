#pragma once

#include "sketch/model/bar.hpp"
#include "sketch/values/track_kind.hpp"
#include "sketch/pitch/pitch.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace ondrel::sketch {

// How a phrase use moves the phrase's music: the two note names as written,
// the shift in quarter tones and the interval between them.
struct PhraseTransposition {
    std::string from;
    std::string to;
    std::int64_t quarterTones = 0;
    Interval interval;

    // From two note names; throws ModelError::invalidPhraseTransposition.
    static PhraseTransposition make(const std::string& from, const std::string& to);
    // From a note name and a shift; throws ModelError::invalidPhraseTransposition.
    static PhraseTransposition makeQuarterTones(const std::string& from, std::int64_t quarterTones);

    bool operator==(const PhraseTransposition&) const = default;
};

// One use of a phrase.
struct PhraseUse {
    std::string phrase;
    std::int64_t bars = 0;
    std::optional<PhraseTransposition> transposition;

    std::int64_t quarterTones() const { return transposition ? transposition->quarterTones : 0; }
    Interval interval() const { return transposition ? transposition->interval : Interval(); }

    bool operator==(const PhraseUse&) const = default;
};

// One part of an unfold body.
class UnfoldPart {
public:
    struct Literal { std::int64_t bars = 0; bool operator==(const Literal&) const = default; };
    struct Use { PhraseUse use; bool operator==(const Use&) const = default; };

    std::variant<Literal, Use> value;

    static UnfoldPart literal(std::int64_t bars) { return UnfoldPart{Literal{bars}}; }
    static UnfoldPart use(PhraseUse use) { return UnfoldPart{Use{std::move(use)}}; }

    std::int64_t bars() const;

    bool operator==(const UnfoldPart&) const = default;
};

// One entry of a track's item list.
class TrackItem {
public:
    struct Literal { std::int64_t bars = 0; bool operator==(const Literal&) const = default; };
    struct Use { PhraseUse use; bool operator==(const Use&) const = default; };
    struct Unfold {
        std::int64_t count = 0;
        std::vector<UnfoldPart> body;
        bool operator==(const Unfold&) const = default;
    };

    std::variant<Literal, Use, Unfold> value;

    static TrackItem literal(std::int64_t bars) { return TrackItem{Literal{bars}}; }
    static TrackItem use(PhraseUse use) { return TrackItem{Use{std::move(use)}}; }
    static TrackItem unfold(std::int64_t count, std::vector<UnfoldPart> body) {
        return TrackItem{Unfold{count, std::move(body)}};
    }

    // Bars the item occupies when the track is read bar by bar. Counts that do
    // not fit in 64 bits saturate, so a huge unfold is reported, not wrapped.
    std::int64_t barCount() const;
    // Bars the item writes once (one pass of an unfold).
    std::int64_t writtenBarCount() const;

    bool operator==(const TrackItem&) const = default;
};

// Whether the item refers to a phrase or an unfold that other places share, rather
// than holding bars of its own.
inline bool isSharedItem(const TrackItem& item) { return !std::holds_alternative<TrackItem::Literal>(item.value); }

// The normal form in which item lists are stored.
std::vector<TrackItem> normalizeTrackItems(const std::vector<TrackItem>& items);

// A named run of bars that tracks use.
struct Phrase {
    std::string name;
    TrackKind kind = TrackKind::notes;
    std::vector<Bar> bars;

    // Checks the name and the bars; throws ModelError::invalidPhraseName or
    // ModelError::invalidPhrase.
    static Phrase make(std::string name, TrackKind kind, std::vector<Bar> bars);
    // The checks of a phrase on its own; throws ModelError::invalidPhrase.
    static void check(const std::string& name, TrackKind kind, const std::vector<Bar>& bars);

    bool operator==(const Phrase&) const = default;
};

// Moves a pitch name written in text; none for text that is no note name.
std::optional<std::string> transposedPitchText(const std::string& text, bool chordMode, std::int64_t letters,
                                               std::int64_t slots, bool& outOfRange);
// A note name respelled for a pitch class with the moved letter, without
// octave marks.
std::string respelledPitchName(const std::string& name, std::int64_t letters, std::int64_t slot);

} // namespace ondrel::sketch
