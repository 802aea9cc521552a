#include "engraver/iterators/simultaneous_music_iterator.hpp"

#include "engraver/context.hpp"
#include "engraver/prob.hpp"

namespace kestrun::iterators::simultaneous_music_iterator {

namespace val = kestrun_scheme::value;
using val::car;
using val::cdr;

bool SimultaneousMusicIterator::create_children(MusicIterator& it) {
    children.clear();
    for (kestrun_scheme::value::Value t = it.music->get_property(KESTRUN_SYM("elements")); t.is_pair(); t = cdr(t)) {
        prob::Prob* m = prob::as_music(car(t));
        if (m == nullptr) continue;
        MusicIterator* child = music_iterator::create_iterator(&it, *m);
        if (child == nullptr) return false;
        children.push_back(child);
    }
    return true;
}

bool SimultaneousMusicIterator::create_contexts(MusicIterator& it) {
    context::Context* c = it.get_context();
    for (std::size_t i = 0; i < children.size();) {
        MusicIterator* child = children[i];
        if (c != nullptr && !child->init_context(*c)) return false;
        if (!child->ok()) {
            if (!music_iterator::quit(*child)) return false;
            children.erase(children.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    return it.descend_to_user_accessible_context();
}

Moment SimultaneousMusicIterator::pending_moment(MusicIterator&) {
    Moment least = music_iterator::infinity_moment();
    const std::vector<MusicIterator*> snapshot = children;
    for (MusicIterator* child : snapshot) {
        Moment m = child->pending_moment();
        if (m < least) least = m;
    }
    return least;
}

bool SimultaneousMusicIterator::process(MusicIterator& it, const Moment& until) {
    const Moment before = it.pending_moment();
    for (std::size_t i = 0; i < children.size();) {
        MusicIterator* child = children[i];
        if (child->run_always() || child->pending_moment() == until)
            if (!child->process(until)) return false;
        if (!child->ok()) {
            if (!music_iterator::quit(*child)) return false;
            children.erase(children.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    if (before.main.is_infinite()) return true;
    if (!it.pending_moment().main.is_infinite()) return true;
    const std::vector<MusicIterator*> remaining = children;
    for (MusicIterator* child : remaining)
        if (!music_iterator::quit(*child)) return false;
    children.clear();
    return true;
}

bool SimultaneousMusicIterator::run_always(MusicIterator&) {
    const std::vector<MusicIterator*> snapshot = children;
    for (MusicIterator* child : snapshot)
        if (child->run_always()) return true;
    return false;
}

void SimultaneousMusicIterator::preorder_walk(MusicIterator& it, const music_iterator::Visitor& visitor) {
    visitor(it);
    const std::vector<MusicIterator*> snapshot = children;
    for (MusicIterator* child : snapshot) child->preorder_walk(visitor);
}

bool SimultaneousMusicIterator::do_quit(MusicIterator&) {
    const std::vector<MusicIterator*> snapshot = children;
    for (MusicIterator* child : snapshot)
        if (!music_iterator::quit(*child)) return false;
    return true;
}

} // namespace kestrun::iterators::simultaneous_music_iterator
