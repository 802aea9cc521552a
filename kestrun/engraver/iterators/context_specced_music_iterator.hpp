#pragma once
// The iterator of music that names a context: finds or creates that
// context and runs its element there.

#include "engraver/music_iterator.hpp"

namespace kestrun::iterators::context_specced_music_iterator {

class ContextSpeccedMusicIterator : public music_iterator::MusicWrapperIterator {
public:
    bool create_contexts(music_iterator::MusicIterator& it) override;
};

} // namespace kestrun::iterators::context_specced_music_iterator
