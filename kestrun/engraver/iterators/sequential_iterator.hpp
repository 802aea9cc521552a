#pragma once
// The iterator of sequential music: plays the elements one after the other,
// each through a child iterator of its own, and starts an element early
// enough for the grace notes it begins with.

#include <string_view>

#include "engraver/music_iterator.hpp"

namespace kestrun::iterators::sequential_iterator {

using kestrun_scheme::value::Value;
using moment::Moment;
using music_iterator::MusicIterator;

class SequentialIterator : public music_iterator::IteratorImpl {
public:
    // Where the current element started, in the sequence's own time.
    Moment here_mom;
    // Where the element after the next timed one must start, its grace
    // notes included; infinity after the last element was taken.
    Moment grace_fixup_mom = music_iterator::infinity_moment();
    // The elements after the current one.
    Value cursor = kestrun_scheme::value::kNil;
    // The elements after the last timed element the look-ahead passed.
    Value lookahead = kestrun_scheme::value::kNil;
    // The current element's iterator.
    MusicIterator* iter = nullptr;

    std::string_view class_name() const override { return "Sequential_iterator"; }
    bool create_children(MusicIterator& it) override;
    bool create_contexts(MusicIterator& it) override;
    Moment pending_moment(MusicIterator& it) override;
    bool process(MusicIterator& it, const Moment& until) override;
    bool run_always(MusicIterator& it) override;
    void preorder_walk(MusicIterator& it, const music_iterator::Visitor& visitor) override;
    bool do_quit(MusicIterator& it) override;

    // Takes the next element and makes its iterator the current child.
    bool advance_element(MusicIterator& it);

private:
    // Makes this iterator's context follow the child's when it lies below.
    void descend_to_child(MusicIterator& it);
};

} // namespace kestrun::iterators::sequential_iterator
