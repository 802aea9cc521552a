#include "engraver/iterators/initial_context_music_iterator.hpp"

#include "engraver/context.hpp"
#include "engraver/prob.hpp"

namespace kestrun::iterators::initial_context_music_iterator {

bool InitialContextMusicIterator::create_children(MusicIterator& it) {
    prob::Prob* element = prob::as_music(it.music->get_property(KESTRUN_SYM("element")));
    if (element == nullptr) return true;
    child = music_iterator::create_iterator(&it, *element);
    return child != nullptr;
}

bool InitialContextMusicIterator::create_contexts(MusicIterator& it) {
    if (child == nullptr || it.context == nullptr) return true;
    if (!child->init_context(*it.context)) return false;
    it.assign_context(child->get_context());
    if (!music_iterator::quit(*child)) return false;
    child = nullptr;
    return true;
}

Moment InitialContextMusicIterator::pending_moment(MusicIterator&) {
    return child != nullptr ? Moment() : music_iterator::infinity_moment();
}

bool InitialContextMusicIterator::do_quit(MusicIterator&) { return child == nullptr || music_iterator::quit(*child); }

} // namespace kestrun::iterators::initial_context_music_iterator
