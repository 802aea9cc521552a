#pragma once
// The iterators that turn property-setting music into events for the
// iterator's context: set and unset a context property, override and
// revert a grob property.

#include <string_view>

#include "engraver/music_iterator.hpp"

namespace kestrun::iterators::property_iterator {

using music_iterator::MusicIterator;

class PropertyIterator : public music_iterator::SimpleMusicIterator {
public:
    std::string_view class_name() const override { return "Property_iterator"; }
    bool process(MusicIterator& it, const moment::Moment& m) override;
};

class PropertyUnsetIterator : public music_iterator::SimpleMusicIterator {
public:
    std::string_view class_name() const override { return "Property_unset_iterator"; }
    bool process(MusicIterator& it, const moment::Moment& m) override;
};

class PushPropertyIterator : public music_iterator::SimpleMusicIterator {
public:
    std::string_view class_name() const override { return "Push_property_iterator"; }
    bool process(MusicIterator& it, const moment::Moment& m) override;
};

class PopPropertyIterator : public music_iterator::SimpleMusicIterator {
public:
    std::string_view class_name() const override { return "Pop_property_iterator"; }
    bool process(MusicIterator& it, const moment::Moment& m) override;
};

} // namespace kestrun::iterators::property_iterator
