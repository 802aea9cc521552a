#pragma once

// Hashing of the song model's values, field by field in declared order (the
// form's maps in key order, so that equal maps hash alike). Include this
// header where model values are kept in hashed containers.

#include "sketch/model/song.hpp"

#include <functional>

#define ONDREL_DECLARE_MODEL_HASH(Type)                                   \
    template <>                                                          \
    struct std::hash<ondrel::sketch::Type> {                             \
        std::size_t operator()(const ondrel::sketch::Type& value) const noexcept; \
    };

ONDREL_DECLARE_MODEL_HASH(ChordSymbol)
ONDREL_DECLARE_MODEL_HASH(EventKind)
ONDREL_DECLARE_MODEL_HASH(GraceNote)
ONDREL_DECLARE_MODEL_HASH(GraceGroup)
ONDREL_DECLARE_MODEL_HASH(PitchDisplay)
ONDREL_DECLARE_MODEL_HASH(Remark)
ONDREL_DECLARE_MODEL_HASH(EventEditorial)
ONDREL_DECLARE_MODEL_HASH(Event)
ONDREL_DECLARE_MODEL_HASH(InstrumentChange)
ONDREL_DECLARE_MODEL_HASH(VerbatimReason)
ONDREL_DECLARE_MODEL_HASH(Verbatim)
ONDREL_DECLARE_MODEL_HASH(BarVoice)
ONDREL_DECLARE_MODEL_HASH(Bar)
ONDREL_DECLARE_MODEL_HASH(PhraseTransposition)
ONDREL_DECLARE_MODEL_HASH(PhraseUse)
ONDREL_DECLARE_MODEL_HASH(UnfoldPart)
ONDREL_DECLARE_MODEL_HASH(TrackItem)
ONDREL_DECLARE_MODEL_HASH(Phrase)
ONDREL_DECLARE_MODEL_HASH(PlacedUse)
ONDREL_DECLARE_MODEL_HASH(TrackMetadata)
ONDREL_DECLARE_MODEL_HASH(Track)
ONDREL_DECLARE_MODEL_HASH(TrackGroup)
ONDREL_DECLARE_MODEL_HASH(Section)
ONDREL_DECLARE_MODEL_HASH(FormCommand)
ONDREL_DECLARE_MODEL_HASH(TempoMark)
ONDREL_DECLARE_MODEL_HASH(Ending)
ONDREL_DECLARE_MODEL_HASH(SkeletonItem)
ONDREL_DECLARE_MODEL_HASH(Form)
ONDREL_DECLARE_MODEL_HASH(PlayedBar)
ONDREL_DECLARE_MODEL_HASH(Playback)
ONDREL_DECLARE_MODEL_HASH(HeaderExtra)
ONDREL_DECLARE_MODEL_HASH(SongHeader)
ONDREL_DECLARE_MODEL_HASH(KeptBlock)
ONDREL_DECLARE_MODEL_HASH(Lyrics)
ONDREL_DECLARE_MODEL_HASH(Song)

#undef ONDREL_DECLARE_MODEL_HASH
