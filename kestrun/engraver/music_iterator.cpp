#include "engraver/music_iterator.hpp"

#include "engraver/context.hpp"
#include "engraver/dispatcher.hpp"
#include "engraver/prob.hpp"
#include "engraver/scm.hpp"
#include "engraver/warn.hpp"
#include "scheme/error.hpp"
#include "scheme/eval.hpp"
#include "scheme/module.hpp"
#include "scheme/stack.hpp"

namespace kestrun::music_iterator {

namespace val = kestrun_scheme::value;
namespace err = kestrun_scheme::error;
using context::Context;
using rational::Rational;

Moment infinity_moment() { return Moment(Rational::infinity(1)); }

void assign_counted(Context*& slot, Context* c) {
    if (slot == c) return;
    if (slot != nullptr) --slot->iterator_count;
    slot = c;
    if (c != nullptr) ++c->iterator_count;
}

// ---- defaults of the base kind ----

Context* IteratorImpl::get_context(MusicIterator& it) { return it.context; }
void IteratorImpl::set_context(MusicIterator& it, Context* c) { it.assign_context(c); }
void IteratorImpl::substitute_context(MusicIterator& it, Context* from, Context* to) {
    if (from != to && it.context == from) it.assign_context(to);
}
Moment IteratorImpl::pending_moment(MusicIterator&) { return infinity_moment(); }
bool IteratorImpl::run_always(MusicIterator&) { return false; }
bool IteratorImpl::process(MusicIterator&, const Moment&) { return true; }
void IteratorImpl::preorder_walk(MusicIterator& it, const Visitor& visitor) { visitor(it); }
bool IteratorImpl::create_children(MusicIterator&) { return true; }
bool IteratorImpl::create_contexts(MusicIterator&) { return true; }
bool IteratorImpl::do_quit(MusicIterator&) { return true; }
bool IteratorImpl::next_element(MusicIterator&) { return true; }

// ---- the common object ----

MusicIterator* MusicIterator::make(std::unique_ptr<IteratorImpl> impl) {
    Value v = val::make_foreign<MusicIterator>(std::move(impl));
    MusicIterator* it = as_music_iterator(v);
    it->self = v;
    return it;
}

void MusicIterator::assign_context(Context* c) { assign_counted(context, c); }

bool MusicIterator::process(const Moment& m) {
    if (kestrun_scheme::stack::host_stack_low()) {
        kestrun_scheme::eval::raise_stack_overflow();
        return false;
    }
    return impl->process(*this, m);
}

bool MusicIterator::ok() { return pending_moment() < infinity_moment() || run_always(); }

namespace {

void iterator_programming_error(const MusicIterator& it, std::string_view message) {
    if (it.music != nullptr) it.music->programming_error(message);
    else warn::programming_error(message);
}

} // namespace

bool MusicIterator::report_event(prob::Prob& m) {
    Context* c = get_context();
    if (c == nullptr) val::fatal("iterator without context");
    if (c->acceptance.default_child != val::kNil) {
        Context* bottom = c->get_default_interpreter("");
        if (bottom == nullptr) return false;
        set_context(bottom);
        c = get_context();
    }
    if (!m.is_mus_type("event")) m.programming_error("Sending non-event to context");
    Value ev = m.to_event();
    if (ev.failed()) return false;
    return c->event_source->dispatch(ev);
}

bool MusicIterator::descend_to_user_accessible_context() {
    Context* c = get_context();
    if (c == nullptr || !c->global) return true;
    context::Found found = c->get_user_accessible_interpreter();
    if (!found) return false;
    if (*found != nullptr) set_context(*found);
    else iterator_programming_error(*this, "cannot find an accessible context");
    return true;
}

bool MusicIterator::init_context(Context& c) {
    if (context != nullptr) {
        iterator_programming_error(*this, "context already initialized; skipping");
        return true;
    }
    assign_context(&c);
    return create_contexts();
}

bool MusicIterator::has_music_type_above(Value type) {
    for (MusicIterator* it = this; it != nullptr; it = it->parent)
        if (it->music != nullptr && it->music->is_music_type(type)) return true;
    return false;
}

void MusicIterator::print(std::string& out, bool) const {
    out += "#<";
    out += impl->class_name();
    out += '>';
}

MusicIterator* as_music_iterator(Value v) { return val::as_foreign<MusicIterator>(v); }

MusicIterator* create_iterator(MusicIterator* parent, prob::Prob& music) {
    const std::size_t depth = parent != nullptr ? parent->depth + 1 : 0;
    if (depth + kestrun_scheme::eval::call_depth() > kestrun_scheme::eval::MAX_CALL_DEPTH ||
        kestrun_scheme::stack::host_stack_low()) {
        kestrun_scheme::eval::raise_stack_overflow();
        return nullptr;
    }
    MusicIterator* it = nullptr;
    Value ctor = music.get_property(KESTRUN_SYM("iterator-ctor"));
    if (Value::is_procedure(ctor)) {
        Value made = kestrun_scheme::eval::apply(ctor, nullptr, 0);
        if (made.failed()) return nullptr;
        made = val::single(made);
        it = as_music_iterator(made);
        if (it == nullptr) {
            err::wrong_type_expecting(scm::mangle_cxx_identifier("create_iterator"), 0, "Music_iterator", made);
            return nullptr;
        }
    } else if (music.is_mus_type("event")) {
        it = MusicIterator::make(std::make_unique<EventIterator>());
    } else {
        it = MusicIterator::make(std::make_unique<SimpleMusicIterator>());
    }
    it->parent = parent;
    it->depth = depth;
    it->music = &music;
    std::optional<Moment> length = music.get_length();
    if (!length) return nullptr;
    it->music_length = *length;
    std::optional<Moment> start = music.start_mom();
    if (!start) return nullptr;
    it->start_mom = *start;
    if (!it->impl->create_children(*it)) return nullptr;
    return it;
}

bool quit(MusicIterator& it) {
    const bool done = it.impl->do_quit(it);
    it.assign_context(nullptr);
    return done;
}

Moment next_moment_after(const MusicIterator& it, const Moment& m) {
    return m < it.music_length ? it.music_length : infinity_moment();
}

// ---- simple, event and wrapper kinds ----

bool SimpleMusicIterator::create_children(MusicIterator& it) {
    next_moment = it.start_mom;
    return true;
}

Moment SimpleMusicIterator::pending_moment(MusicIterator&) { return next_moment; }

bool SimpleMusicIterator::process(MusicIterator& it, const Moment& m) {
    next_moment = next_moment_after(it, m);
    return true;
}

bool SimpleMusicIterator::at_start(const MusicIterator& it) const { return !(next_moment > it.start_mom); }

bool SimpleMusicIterator::descend_to_bottom_context(MusicIterator& it) {
    Context* c = it.get_context();
    if (c == nullptr) val::fatal("iterator without context");
    if (c->acceptance.default_child == val::kNil) return true;
    Context* bottom = c->get_default_interpreter("");
    if (bottom == nullptr) return false;
    it.set_context(bottom);
    return true;
}

bool EventIterator::process(MusicIterator& it, const Moment& m) {
    if (at_start(it) && !it.report_event(*it.music)) return false;
    return SimpleMusicIterator::process(it, m);
}

bool EventIterator::create_contexts(MusicIterator& it) { return descend_to_bottom_context(it); }

bool MusicWrapperIterator::create_children(MusicIterator& it) {
    prob::Prob* element = prob::as_music(it.music->get_property(KESTRUN_SYM("element")));
    if (element == nullptr) return true;
    child = create_iterator(&it, *element);
    return child != nullptr;
}

bool MusicWrapperIterator::create_contexts(MusicIterator& it) {
    if (child != nullptr && it.context != nullptr) return child->init_context(*it.context);
    return true;
}

Context* MusicWrapperIterator::get_context(MusicIterator&) { return child != nullptr ? child->get_context() : nullptr; }

void MusicWrapperIterator::set_context(MusicIterator& it, Context* c) {
    if (child != nullptr) child->set_context(c);
    it.assign_context(c);
}

Moment MusicWrapperIterator::pending_moment(MusicIterator&) {
    return child != nullptr ? child->pending_moment() : infinity_moment();
}

bool MusicWrapperIterator::run_always(MusicIterator&) { return child != nullptr && child->run_always(); }

bool MusicWrapperIterator::process(MusicIterator&, const Moment& m) { return child == nullptr || child->process(m); }

void MusicWrapperIterator::preorder_walk(MusicIterator& it, const Visitor& visitor) {
    visitor(it);
    if (child != nullptr) child->preorder_walk(visitor);
}

bool MusicWrapperIterator::do_quit(MusicIterator&) { return child == nullptr || quit(*child); }

// ---- Scheme primitives ----

namespace {

Value mi_iteratorp(const Value* a, std::size_t) { return Value::boolean(as_music_iterator(a[0]) != nullptr); }

} // namespace

void register_primitives() { kestrun_scheme::module::defprim("vd:iterator?", 1, 0, false, mi_iteratorp); }

} // namespace kestrun::music_iterator
