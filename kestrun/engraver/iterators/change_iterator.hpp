#pragma once
// The iterator of \change: moves the music being iterated from one context
// of a type to another context of that type.

#include <string_view>

#include "engraver/music_iterator.hpp"

namespace kestrun::iterators::change_iterator {

class ChangeIterator : public music_iterator::SimpleMusicIterator {
public:
    std::string_view class_name() const override { return "Change_iterator"; }
    bool process(music_iterator::MusicIterator& it, const moment::Moment& m) override;
};

} // namespace kestrun::iterators::change_iterator
