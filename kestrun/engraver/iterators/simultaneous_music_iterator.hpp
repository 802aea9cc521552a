#pragma once
// The iterator of simultaneous music: one child per element, all running
// at the same time, done when all of them are done.

#include <string_view>
#include <vector>

#include "engraver/music_iterator.hpp"

namespace kestrun::iterators::simultaneous_music_iterator {

using moment::Moment;
using music_iterator::MusicIterator;

class SimultaneousMusicIterator : public music_iterator::IteratorImpl {
public:
    // In element order; a child is dropped once it is found inactive.
    std::vector<MusicIterator*> children;

    std::string_view class_name() const override { return "Simultaneous_music_iterator"; }
    bool create_children(MusicIterator& it) override;
    bool create_contexts(MusicIterator& it) override;
    Moment pending_moment(MusicIterator& it) override;
    bool process(MusicIterator& it, const Moment& until) override;
    bool run_always(MusicIterator& it) override;
    void preorder_walk(MusicIterator& it, const music_iterator::Visitor& visitor) override;
    bool do_quit(MusicIterator& it) override;
};

} // namespace kestrun::iterators::simultaneous_music_iterator
