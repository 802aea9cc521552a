#pragma once
// The iterator of a single rhythmic event (a note, a rest) with its
// articulations: articulations that the context listens to are sent on
// their own after the event.

#include <string_view>

#include "engraver/music_iterator.hpp"

namespace kestrun::iterators::rhythmic_music_iterator {

class RhythmicMusicIterator : public music_iterator::SimpleMusicIterator {
public:
    std::string_view class_name() const override { return "Rhythmic_music_iterator"; }
    bool process(music_iterator::MusicIterator& it, const moment::Moment& m) override;
};

} // namespace kestrun::iterators::rhythmic_music_iterator
