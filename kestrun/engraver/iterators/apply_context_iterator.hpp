#pragma once
// The iterator of \applyContext: calls a Scheme procedure with the current
// context.

#include "engraver/music_iterator.hpp"

namespace kestrun::iterators::apply_context_iterator {

class ApplyContextIterator : public music_iterator::SimpleMusicIterator {
public:
    bool process(music_iterator::MusicIterator& it, const moment::Moment& m) override;
};

} // namespace kestrun::iterators::apply_context_iterator
