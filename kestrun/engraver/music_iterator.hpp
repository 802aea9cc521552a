#pragma once
// Music iterators: each walks one music expression in time order and
// reports its events to a context. The common object holds the parent, the
// context (the iterator's outlet), the music with its length and start; the
// kind-specific part implements IteratorImpl. Container kinds create child
// iterators for their elements through create_iterator.

#include <functional>
#include <memory>
#include <string_view>

#include "engraver/moment.hpp"
#include "scheme/value.hpp"

namespace kestrun::context {
class Context;
}
namespace kestrun::prob {
class Prob;
}

namespace kestrun::music_iterator {

using kestrun_scheme::value::Value;
using moment::Moment;

class MusicIterator;
using Visitor = std::function<void(MusicIterator&)>;

// The main part plus infinity: never again.
Moment infinity_moment();

// The kind-specific operations. Those returning bool give false with a
// Scheme error pending. The defaults are those of the do-nothing base kind.
class IteratorImpl {
public:
    virtual ~IteratorImpl() = default;

    virtual std::string_view class_name() const = 0;
    virtual context::Context* get_context(MusicIterator& it);
    // Counted assignment of the iterator's context.
    virtual void set_context(MusicIterator& it, context::Context* c);
    virtual void substitute_context(MusicIterator& it, context::Context* from, context::Context* to);
    virtual Moment pending_moment(MusicIterator& it);
    virtual bool run_always(MusicIterator& it);
    virtual bool process(MusicIterator& it, const Moment& m);
    virtual void preorder_walk(MusicIterator& it, const Visitor& visitor);
    virtual bool create_children(MusicIterator& it);
    virtual bool create_contexts(MusicIterator& it);
    virtual bool do_quit(MusicIterator& it);
    virtual bool next_element(MusicIterator& it);
};

// The do-nothing base kind.
class BaseMusicIterator : public IteratorImpl {
public:
    std::string_view class_name() const override { return "Music_iterator"; }
};

class MusicIterator : public kestrun_scheme::value::Object {
public:
    std::unique_ptr<IteratorImpl> impl;
    Value self = kestrun_scheme::value::kFalse;
    MusicIterator* parent = nullptr;
    // The outlet; changed only through assign_context.
    context::Context* context = nullptr;
    prob::Prob* music = nullptr;
    Moment music_length;
    Moment start_mom;
    // Number of iterators above this one.
    std::size_t depth = 0;

    explicit MusicIterator(std::unique_ptr<IteratorImpl> i) : impl(std::move(i)) {}

    // A new iterator object for the implementation.
    static MusicIterator* make(std::unique_ptr<IteratorImpl> impl);

    // The kind's operations on this iterator.
    context::Context* get_context() { return impl->get_context(*this); }
    void set_context(context::Context* c) { impl->set_context(*this, c); }
    void substitute_context(context::Context* from, context::Context* to) { impl->substitute_context(*this, from, to); }
    Moment pending_moment() { return impl->pending_moment(*this); }
    bool run_always() { return impl->run_always(*this); }
    bool process(const Moment& m);
    void preorder_walk(const Visitor& visitor) { impl->preorder_walk(*this, visitor); }
    bool create_contexts() { return impl->create_contexts(*this); }
    bool next_element() { return impl->next_element(*this); }
    // Active: a pending moment below infinity, or else running always.
    bool ok();

    // Sets the context field, keeping the iterator counts of the old and
    // the new context.
    void assign_context(context::Context* c);
    // Sends the music to the iterator's context as a stream event, moving
    // to the bottom context first when the context has a default child.
    bool report_event(prob::Prob& music);
    // Moves an iterator of the global context to the first context users
    // can address.
    bool descend_to_user_accessible_context();
    // Gives the context to an iterator without one and lets it create its
    // contexts; a programming error when it has one.
    bool init_context(context::Context& c);

    // Whether this iterator or an ancestor iterates music of the type.
    bool has_music_type_above(Value type);

    std::string_view type_name() const override { return "Music_iterator"; }
    void print(std::string& out, bool write) const override;
};

MusicIterator* as_music_iterator(Value v);

// Moves the counted context reference in the slot to c: the only place
// where iterator counts of contexts change.
void assign_counted(context::Context*& slot, context::Context* c);

// The iterator for the music under the parent; none with an error pending.
MusicIterator* create_iterator(MusicIterator* parent, prob::Prob& music);
// Ends the iterator: its do_quit, then its context is released whatever
// do_quit answered.
bool quit(MusicIterator& it);

// The moment of the iterator after processing at m: its music's end when m
// is before it, else infinity.
Moment next_moment_after(const MusicIterator& it, const Moment& m);

// Processed at its start, once more at its end when it has a length.
class SimpleMusicIterator : public IteratorImpl {
public:
    Moment next_moment;

    std::string_view class_name() const override { return "Simple_music_iterator"; }
    bool create_children(MusicIterator& it) override;
    Moment pending_moment(MusicIterator& it) override;
    bool process(MusicIterator& it, const Moment& m) override;

protected:
    // Whether the iterator has not been processed yet.
    bool at_start(const MusicIterator& it) const;
    // Moves the iterator to the bottom context below its context.
    static bool descend_to_bottom_context(MusicIterator& it);
};

// For music of type event: reports it on its first processing.
class EventIterator : public SimpleMusicIterator {
public:
    std::string_view class_name() const override { return "Event_iterator"; }
    bool process(MusicIterator& it, const Moment& m) override;
    bool create_contexts(MusicIterator& it) override;
};

// For music that wraps one element: everything goes to the child.
class MusicWrapperIterator : public IteratorImpl {
public:
    MusicIterator* child = nullptr;

    std::string_view class_name() const override { return "Music_wrapper_iterator"; }
    bool create_children(MusicIterator& it) override;
    bool create_contexts(MusicIterator& it) override;
    context::Context* get_context(MusicIterator& it) override;
    void set_context(MusicIterator& it, context::Context* c) override;
    Moment pending_moment(MusicIterator& it) override;
    bool run_always(MusicIterator& it) override;
    bool process(MusicIterator& it, const Moment& m) override;
    void preorder_walk(MusicIterator& it, const Visitor& visitor) override;
    bool do_quit(MusicIterator& it) override;
};

// The Scheme value of a new iterator of kind T, for the constructor table.
template <class T> Value construct() { return MusicIterator::make(std::make_unique<T>())->self; }

void register_primitives();

} // namespace kestrun::music_iterator
