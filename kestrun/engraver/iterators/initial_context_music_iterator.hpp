#pragma once
// The iterator that sets up the contexts of its element once and then
// drops it.

#include <string_view>

#include "engraver/music_iterator.hpp"

namespace kestrun::iterators::initial_context_music_iterator {

using moment::Moment;
using music_iterator::MusicIterator;

class InitialContextMusicIterator : public music_iterator::IteratorImpl {
public:
    MusicIterator* child = nullptr;

    std::string_view class_name() const override { return "Initial_context_music_iterator"; }
    bool create_children(MusicIterator& it) override;
    bool create_contexts(MusicIterator& it) override;
    Moment pending_moment(MusicIterator& it) override;
    bool do_quit(MusicIterator& it) override;
};

} // namespace kestrun::iterators::initial_context_music_iterator
