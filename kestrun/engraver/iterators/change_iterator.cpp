#include "engraver/iterators/change_iterator.hpp"

#include "engraver/context.hpp"
#include "engraver/prob.hpp"
#include "scheme/printer.hpp"

namespace kestrun::iterators::change_iterator {

namespace val = kestrun_scheme::value;
using context::Context;
using kestrun_scheme::value::Value;
using music_iterator::MusicIterator;

namespace {

// The nearest iterator, from this one up, whose music's tags hold the tag.
MusicIterator& change_walk_root(MusicIterator& it, Value tag) {
    if (!val::is_symbol(tag)) return it;
    for (MusicIterator* x = &it; x != nullptr; x = x->parent) {
        if (x->music == nullptr) continue;
        for (Value t = x->music->get_property(KESTRUN_SYM("tags")); t.is_pair(); t = val::cdr(t))
            if (val::equal(val::car(t), tag)) return *x;
    }
    return it;
}

} // namespace

bool ChangeIterator::process(MusicIterator& it, const moment::Moment& m) {
    const prob::Prob& music = *it.music;
    Value type = music.get_property(KESTRUN_SYM("change-to-type"));
    const std::string id = Value::as_string(music.get_property(KESTRUN_SYM("change-to-id"))).value_or("");
    Context* c = it.get_context();
    if (c == nullptr) val::fatal("change iterator without context");
    context::Found from = c->find_or_create_context(1, 1, type, "", val::kNil);
    if (!from) return false;
    if (*from == nullptr || (*from)->global) {
        music.warning("cannot find context to change from: " + kestrun_scheme::printer::write_string(type));
        return SimpleMusicIterator::process(it, m);
    }
    context::Found to = nullptr;
    for (int direction : {-1, 1, 0}) {
        to = c->find_or_create_context(1, direction, type, id, val::kNil);
        if (!to) return false;
        if (*to != nullptr) break;
    }
    if (*to == nullptr || (*to)->global) {
        music.warning("cannot find context to change to: " + Context::diagnostic_id(type, id));
        return SimpleMusicIterator::process(it, m);
    }
    Context* f = *from;
    Context* d = *to;
    bool failed = false;
    change_walk_root(it, music.get_property(KESTRUN_SYM("change-tag"))).preorder_walk([&](MusicIterator& x) {
        if (failed) return;
        Context* xc = x.get_context();
        if (xc == f) {
            x.substitute_context(f, d);
            return;
        }
        for (Context* p = xc; p != nullptr && p->parent != nullptr && p->parent != d; p = p->parent) {
            if (p->parent != f) continue;
            const input::Input* origin = x.music != nullptr ? x.music->origin() : nullptr;
            failed = !p->send_stream_event(KESTRUN_SYM("ChangeParent"), origin, {{KESTRUN_SYM("context"), d->self}});
            return;
        }
    });
    if (failed) return false;
    return SimpleMusicIterator::process(it, m);
}

} // namespace kestrun::iterators::change_iterator
