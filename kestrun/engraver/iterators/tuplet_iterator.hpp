#pragma once
// The iterator of tuplets: runs its element and announces tuplet spans,
// split into pieces of a configurable duration.

#include <string_view>

#include "engraver/music_iterator.hpp"

namespace kestrun::context {
class Context;
}

namespace kestrun::iterators::tuplet_iterator {

using moment::Moment;

class TupletIterator : public music_iterator::MusicWrapperIterator {
public:
    // Negative until the first processing computes it.
    Moment spanner_duration{rational::Rational(-1)};
    Moment next_split_mom;
    // The context that received the current span start; counted like an
    // iterator's context.
    context::Context* tuplet_handler = nullptr;

    std::string_view class_name() const override { return "Tuplet_iterator"; }
    Moment pending_moment(music_iterator::MusicIterator& it) override;
    bool create_contexts(music_iterator::MusicIterator& it) override;
    bool process(music_iterator::MusicIterator& it, const Moment& m) override;

private:
    void descend_to_child(music_iterator::MusicIterator& it);
};

} // namespace kestrun::iterators::tuplet_iterator
