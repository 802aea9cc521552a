#include "engraver/iterators/sequential_iterator.hpp"

#include "engraver/context.hpp"
#include "engraver/music_sequence.hpp"
#include "engraver/prob.hpp"
#include "engraver/warn.hpp"

namespace kestrun::iterators::sequential_iterator {

namespace val = kestrun_scheme::value;
using context::Context;
using val::car;
using val::cdr;

namespace {

void music_warning(const prob::Prob* music, std::string_view message) {
    if (music != nullptr) music->warning(message);
    else warn::warning(message);
}

// Whether a is c or one of c's ancestors.
bool is_same_or_ancestor(const Context* a, const Context* c) {
    for (; c != nullptr; c = c->parent)
        if (c == a) return true;
    return false;
}

} // namespace

bool SequentialIterator::create_children(MusicIterator& it) {
    Value elements = music_sequence::calc_elements(*it.music);
    if (elements.failed()) return false;
    cursor = elements;
    lookahead = elements;
    here_mom = it.start_mom;
    grace_fixup_mom = it.start_mom;
    return advance_element(it);
}

bool SequentialIterator::advance_element(MusicIterator& it) {
    iter = nullptr;
    if (cursor == lookahead) {
        while (lookahead.is_pair()) {
            Value element = car(lookahead);
            lookahead = cdr(lookahead);
            prob::Prob* m = prob::as_music(element);
            if (m == nullptr) continue;
            std::optional<Moment> length = m->get_length();
            if (!length) return false;
            if (length->main.sign > 0) {
                grace_fixup_mom.main += length->main;
                break;
            }
        }
        std::optional<Moment> first = music_sequence::first_start(lookahead);
        if (!first) return false;
        grace_fixup_mom.grace = first->grace;
    }
    if (cursor.is_pair()) {
        Value element = car(cursor);
        cursor = cdr(cursor);
        if (!cursor.is_pair()) grace_fixup_mom = music_iterator::infinity_moment();
        if (prob::Prob* m = prob::as_music(element)) {
            iter = music_iterator::create_iterator(&it, *m);
            return iter != nullptr;
        }
    }
    if (here_mom != it.music_length)
        music_warning(it.music, "total length of sequential music elements is different than anticipated");
    return true;
}

void SequentialIterator::descend_to_child(MusicIterator& it) {
    Context* child_context = iter->get_context();
    Context* mine = it.get_context();
    if (mine == nullptr || is_same_or_ancestor(mine, child_context)) it.set_context(child_context);
}

bool SequentialIterator::create_contexts(MusicIterator& it) {
    Context* c = it.get_context();
    if (iter == nullptr || c == nullptr) return true;
    if (!iter->init_context(*c)) return false;
    descend_to_child(it);
    return true;
}

Moment SequentialIterator::pending_moment(MusicIterator& it) {
    if (iter == nullptr) return here_mom < it.music_length ? it.music_length : music_iterator::infinity_moment();
    const Moment offset = here_mom - iter->start_mom;
    Moment m = offset + iter->pending_moment();
    m = moment::min(m, offset + iter->music_length);
    return moment::min(m, grace_fixup_mom);
}

bool SequentialIterator::process(MusicIterator& it, const Moment& until) {
    while (iter != nullptr) {
        const Moment offset = here_mom - iter->start_mom;
        const Moment end = offset + iter->music_length;
        if (iter->ok()) {
            const Moment target = grace_fixup_mom <= until ? end : until;
            if (!iter->process(target - offset)) return false;
            if (iter->ok()) return true;
        }
        const Moment element_end = moment::min(end, grace_fixup_mom);
        if (until < element_end && element_end < music_iterator::infinity_moment()) {
            music_warning(iter->music, "music is shorter than anticipated");
            return true;
        }
        here_mom = element_end;
        descend_to_child(it);
        MusicIterator* done = iter;
        if (!music_iterator::quit(*done)) return false;
        iter = nullptr;
        if (!advance_element(it)) return false;
        if (iter != nullptr)
            if (Context* c = it.get_context())
                if (!iter->init_context(*c)) return false;
        if (!it.next_element()) return false;
    }
    here_mom = until;
    return true;
}

bool SequentialIterator::run_always(MusicIterator&) { return iter != nullptr && iter->run_always(); }

void SequentialIterator::preorder_walk(MusicIterator& it, const music_iterator::Visitor& visitor) {
    visitor(it);
    if (iter != nullptr) iter->preorder_walk(visitor);
}

bool SequentialIterator::do_quit(MusicIterator&) { return iter == nullptr || music_iterator::quit(*iter); }

} // namespace kestrun::iterators::sequential_iterator
