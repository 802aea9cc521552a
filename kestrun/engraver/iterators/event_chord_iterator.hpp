#pragma once
// The iterator of an event chord: reports the chord's events and its
// articulations together, at its start.

#include <string_view>

#include "engraver/music_iterator.hpp"

namespace kestrun::iterators::event_chord_iterator {

class EventChordIterator : public music_iterator::SimpleMusicIterator {
public:
    std::string_view class_name() const override { return "Event_chord_iterator"; }
    bool create_contexts(music_iterator::MusicIterator& it) override;
    bool process(music_iterator::MusicIterator& it, const moment::Moment& m) override;
};

} // namespace kestrun::iterators::event_chord_iterator
