#include "sketch/model/model_hash.hpp"

#include "sketch/values/hashing.hpp"

#include <type_traits>

namespace ondrel::sketch {

void hashInto(std::size_t& seed, const Pitch& pitch);
void hashInto(std::size_t& seed, const Interval& interval);
template <typename T>
void hashInto(std::size_t& seed, const ClosedRange<T>& range);
void hashInto(std::size_t& seed, const HalfOpenRange& range);
void hashInto(std::size_t& seed, const std::map<std::int64_t, Fraction>& map);

void hashInto(std::size_t& seed, const Pitch& pitch) {
    hashInto(seed, pitch.letter);
    hashInto(seed, pitch.accidental);
    hashInto(seed, pitch.octave);
}

void hashInto(std::size_t& seed, const Interval& interval) {
    hashInto(seed, interval.letters);
    hashInto(seed, interval.slots);
}

template <typename T>
void hashInto(std::size_t& seed, const ClosedRange<T>& range) {
    hashInto(seed, range.lowerBound);
    hashInto(seed, range.upperBound);
}

void hashInto(std::size_t& seed, const HalfOpenRange& range) {
    hashInto(seed, range.lowerBound);
    hashInto(seed, range.upperBound);
}

void hashInto(std::size_t& seed, const std::map<std::int64_t, Fraction>& map) {
    hashCombine(seed, map.size());
    for (const auto& [key, value] : map) {
        hashInto(seed, key);
        hashInto(seed, value);
    }
}

namespace {

// Hashes a payload enumeration: the case first, then its payload's fields.
template <typename Variant, typename Fields>
std::size_t hashCase(const Variant& value, Fields fields) {
    std::size_t seed = 0;
    hashCombine(seed, value.index());
    std::visit([&](const auto& payload) { fields(seed, payload); }, value);
    return seed;
}

template <typename... Ts>
std::size_t hashFields(const Ts&... fields) {
    std::size_t seed = 0;
    (hashInto(seed, fields), ...);
    return seed;
}

} // namespace

} // namespace ondrel::sketch

using namespace ondrel::sketch;

#define ONDREL_MODEL_HASH(Type, ...) \
    std::size_t std::hash<Type>::operator()(const Type& v) const noexcept { return hashFields(__VA_ARGS__); }

ONDREL_MODEL_HASH(ChordSymbol, v.root, v.rootName, v.quality, v.bass, v.bassName)

std::size_t std::hash<EventKind>::operator()(const EventKind& v) const noexcept {
    return hashCase(v.value, [](std::size_t& seed, const auto& payload) {
        using T = std::decay_t<decltype(payload)>;
        if constexpr (std::is_same_v<T, EventKind::Note>) {
            hashInto(seed, payload.pitch);
        } else if constexpr (std::is_same_v<T, EventKind::NoteChord>) {
            hashInto(seed, payload.pitches);
        } else if constexpr (std::is_same_v<T, EventKind::ChordSymbol>) {
            hashInto(seed, payload.symbol);
        } else if constexpr (std::is_same_v<T, EventKind::Clef>) {
            hashInto(seed, payload.name);
        } else if constexpr (std::is_same_v<T, EventKind::Drums>) {
            hashInto(seed, payload.hits);
        } else if constexpr (std::is_same_v<T, EventKind::Figure>) {
            hashInto(seed, payload.text);
        }
    });
}

ONDREL_MODEL_HASH(GraceNote, v.pitches, v.duration)
ONDREL_MODEL_HASH(GraceGroup, v.style, v.notes)
ONDREL_MODEL_HASH(PitchDisplay, v.parenthesised, v.accidental)
ONDREL_MODEL_HASH(Remark, v.text, v.offset)
ONDREL_MODEL_HASH(EventEditorial, v.pitchDisplay, v.slurLine, v.phrasingSlurLine, v.tieLine, v.size, v.remark,
                  v.pitchTies)
ONDREL_MODEL_HASH(Event, v.kind(), v.duration, v.wholeTie, v.pitchTies, v.marks, v.scale, v.grace, v.pitchDisplay,
                  v.slurLine, v.phrasingSlurLine, v.tieLine, v.size, v.remark, v.voiceDirection, v.commands)
ONDREL_MODEL_HASH(InstrumentChange, v.name, v.onset)

std::size_t std::hash<VerbatimReason>::operator()(const VerbatimReason& v) const noexcept {
    return hashCase(v.value, [](std::size_t& seed, const auto& payload) {
        if constexpr (std::is_same_v<std::decay_t<decltype(payload)>, VerbatimReason::Command>) {
            hashInto(seed, payload.name);
        }
    });
}

ONDREL_MODEL_HASH(Verbatim, v.text, v.reason, v.pitchRanges, v.chordNameRanges, v.voiceRanges, v.instrumentChanges)
ONDREL_MODEL_HASH(BarVoice, v.onset, v.events, v.runs, v.trailingCommands)
ONDREL_MODEL_HASH(Bar, v.number, v.events, v.runs, v.verbatim, v.voices, v.trailingCommands)
ONDREL_MODEL_HASH(PhraseTransposition, v.from, v.to, v.quarterTones, v.interval)
ONDREL_MODEL_HASH(PhraseUse, v.phrase, v.bars, v.transposition)

std::size_t std::hash<UnfoldPart>::operator()(const UnfoldPart& v) const noexcept {
    return hashCase(v.value, [](std::size_t& seed, const auto& payload) {
        if constexpr (std::is_same_v<std::decay_t<decltype(payload)>, UnfoldPart::Literal>) {
            hashInto(seed, payload.bars);
        } else {
            hashInto(seed, payload.use);
        }
    });
}

std::size_t std::hash<TrackItem>::operator()(const TrackItem& v) const noexcept {
    return hashCase(v.value, [](std::size_t& seed, const auto& payload) {
        using T = std::decay_t<decltype(payload)>;
        if constexpr (std::is_same_v<T, TrackItem::Literal>) {
            hashInto(seed, payload.bars);
        } else if constexpr (std::is_same_v<T, TrackItem::Use>) {
            hashInto(seed, payload.use);
        } else {
            hashInto(seed, payload.count);
            hashInto(seed, payload.body);
        }
    });
}

ONDREL_MODEL_HASH(Phrase, v.name, v.kind, v.bars)
ONDREL_MODEL_HASH(PlacedUse, v.use, v.first, v.item, v.iteration, v.inUnfold)
ONDREL_MODEL_HASH(TrackMetadata, v.name, v.sound, v.range, v.transposition, v.follows)
ONDREL_MODEL_HASH(Track, v.variableName, rawValue(v.kind), v.isVoice, v.metadata, v.bars, v.items())
ONDREL_MODEL_HASH(TrackGroup, rawValue(v.kind), v.name, v.members)
ONDREL_MODEL_HASH(Section, v.label, v.meter, v.tempo, v.key, v.bars)
ONDREL_MODEL_HASH(FormCommand, v.beforeBar, v.text)
ONDREL_MODEL_HASH(TempoMark, v.beforeBar, v.metronome, v.text)
ONDREL_MODEL_HASH(Ending, v.tags, v.body)

std::size_t std::hash<SkeletonItem>::operator()(const SkeletonItem& v) const noexcept {
    return hashCase(v.value, [](std::size_t& seed, const auto& payload) {
        using T = std::decay_t<decltype(payload)>;
        if constexpr (std::is_same_v<T, SkeletonItem::Bars>) {
            hashInto(seed, payload.range);
        } else if constexpr (std::is_same_v<T, SkeletonItem::SectionLabel>) {
            hashInto(seed, payload.text);
        } else if constexpr (std::is_same_v<T, SkeletonItem::Repeat>) {
            hashInto(seed, payload.kind);
            hashInto(seed, payload.count);
            hashInto(seed, payload.body);
        } else if constexpr (std::is_same_v<T, SkeletonItem::Alternative>) {
            hashInto(seed, payload.endings);
        } else if constexpr (std::is_same_v<T, SkeletonItem::Volta>) {
            hashInto(seed, payload.spec);
            hashInto(seed, payload.body);
        }
    });
}

ONDREL_MODEL_HASH(Form, v.sections, v.skeleton, v.pickup, v.cadenzas, v.ownLengths, v.commands, v.tempoMarks)
ONDREL_MODEL_HASH(PlayedBar, v.printed, v.pass, v.section)
ONDREL_MODEL_HASH(Playback, v.bars)
ONDREL_MODEL_HASH(HeaderExtra, v.name, v.value)
ONDREL_MODEL_HASH(SongHeader, v.title, v.extras)
ONDREL_MODEL_HASH(KeptBlock, v.anchor, v.text)
ONDREL_MODEL_HASH(Lyrics, v.variableName, v.body, v.track)
ONDREL_MODEL_HASH(Song, v.header, v.form, v.tracks, v.groups, v.lyrics, v.phrases, v.keptBlocks)
