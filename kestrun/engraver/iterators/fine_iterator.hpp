#pragma once
// The iterator of \fine: announces the end-of-piece mark once.

#include "engraver/music_iterator.hpp"

namespace kestrun::iterators::fine_iterator {

class FineIterator : public music_iterator::SimpleMusicIterator {
public:
    bool process(music_iterator::MusicIterator& it, const moment::Moment& m) override;
    bool create_contexts(music_iterator::MusicIterator& it) override;
};

} // namespace kestrun::iterators::fine_iterator
