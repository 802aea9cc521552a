#pragma once
// The iterator of \applyContext: calls a Scheme procedure with the current
// context.

#include "engraver/music_iterator.hpp"

namespace kestrun::iterators::apply_context_iterator {

class ApplyContextIterator : public music_iterator::SimpleMusicIterator {
public:
    bool process(music_iterator::MusicIterator& it, const moment::Moment& m) override;
};

// Applies the procedure with the (vd) fluid %location bound to the location
// (an input location or #f); 0 with an error pending.
kestrun_scheme::value::Value call_with_location(kestrun_scheme::value::Value location,
                                                kestrun_scheme::value::Value procedure,
                                                const kestrun_scheme::value::Value* args, std::size_t n);

} // namespace kestrun::iterators::apply_context_iterator
