#include "engraver/iterators/constructors.hpp"

#include "engraver/iterators/apply_context_iterator.hpp"
#include "engraver/iterators/change_iterator.hpp"
#include "engraver/iterators/context_specced_music_iterator.hpp"
#include "engraver/iterators/event_chord_iterator.hpp"
#include "engraver/iterators/fine_iterator.hpp"
#include "engraver/iterators/grace_iterator.hpp"
#include "engraver/iterators/initial_context_music_iterator.hpp"
#include "engraver/iterators/property_iterator.hpp"
#include "engraver/iterators/rhythmic_music_iterator.hpp"
#include "engraver/iterators/sequential_iterator.hpp"
#include "engraver/iterators/simultaneous_music_iterator.hpp"
#include "engraver/iterators/tuplet_iterator.hpp"
#include "engraver/music_iterator.hpp"
#include "scheme/module.hpp"

namespace kestrun::iterators::constructors {

namespace mi = kestrun::music_iterator;
using kestrun_scheme::value::Value;

namespace {

template <class T> Value construct_kind(const Value*, std::size_t) { return mi::construct<T>(); }

} // namespace

void register_primitives() {
    using kestrun_scheme::module::defprim;
    defprim("vd:music-iterator::constructor", 0, 0, false, construct_kind<mi::BaseMusicIterator>);
    defprim("vd:simple-music-iterator::constructor", 0, 0, false, construct_kind<mi::SimpleMusicIterator>);
    defprim("vd:event-iterator::constructor", 0, 0, false, construct_kind<mi::EventIterator>);
    defprim("vd:music-wrapper-iterator::constructor", 0, 0, false, construct_kind<mi::MusicWrapperIterator>);
    defprim("vd:sequential-iterator::constructor", 0, 0, false,
            construct_kind<sequential_iterator::SequentialIterator>);
    defprim("vd:simultaneous-music-iterator::constructor", 0, 0, false,
            construct_kind<simultaneous_music_iterator::SimultaneousMusicIterator>);
    defprim("vd:event-chord-iterator::constructor", 0, 0, false,
            construct_kind<event_chord_iterator::EventChordIterator>);
    defprim("vd:rhythmic-music-iterator::constructor", 0, 0, false,
            construct_kind<rhythmic_music_iterator::RhythmicMusicIterator>);
    defprim("vd:context-specced-music-iterator::constructor", 0, 0, false,
            construct_kind<context_specced_music_iterator::ContextSpeccedMusicIterator>);
    defprim("vd:initial-context-music-iterator::constructor", 0, 0, false,
            construct_kind<initial_context_music_iterator::InitialContextMusicIterator>);
    defprim("vd:change-iterator::constructor", 0, 0, false, construct_kind<change_iterator::ChangeIterator>);
    defprim("vd:apply-context-iterator::constructor", 0, 0, false,
            construct_kind<apply_context_iterator::ApplyContextIterator>);
    defprim("vd:property-iterator::constructor", 0, 0, false, construct_kind<property_iterator::PropertyIterator>);
    defprim("vd:push-property-iterator::constructor", 0, 0, false,
            construct_kind<property_iterator::PushPropertyIterator>);
    defprim("vd:pop-property-iterator::constructor", 0, 0, false,
            construct_kind<property_iterator::PopPropertyIterator>);
    defprim("vd:property-unset-iterator::constructor", 0, 0, false,
            construct_kind<property_iterator::PropertyUnsetIterator>);
    defprim("vd:fine-iterator::constructor", 0, 0, false, construct_kind<fine_iterator::FineIterator>);
    defprim("vd:grace-iterator::constructor", 0, 0, false, construct_kind<grace_iterator::GraceIterator>);
    defprim("vd:tuplet-iterator::constructor", 0, 0, false, construct_kind<tuplet_iterator::TupletIterator>);
}

} // namespace kestrun::iterators::constructors
