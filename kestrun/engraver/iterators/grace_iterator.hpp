#pragma once
// The iterator of grace music: runs its element in grace time.

#include <string_view>

#include "engraver/music_iterator.hpp"

namespace kestrun::iterators::grace_iterator {

class GraceIterator : public music_iterator::MusicWrapperIterator {
public:
    bool in_grace = false;

    std::string_view class_name() const override { return "Grace_iterator"; }
    moment::Moment pending_moment(music_iterator::MusicIterator& it) override;
    bool process(music_iterator::MusicIterator& it, const moment::Moment& m) override;
};

} // namespace kestrun::iterators::grace_iterator
