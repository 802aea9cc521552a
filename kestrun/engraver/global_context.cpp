// The global context: the root of a context tree and the keeper of musical
// time for one interpretation run, with the loop that walks the music
// moment by moment.

#include <charconv>
#include <chrono>

#include "engraver/context.hpp"
#include "engraver/context_property.hpp"
#include "engraver/dispatcher.hpp"
#include "engraver/listener.hpp"
#include "engraver/music_iterator.hpp"
#include "engraver/output_def.hpp"
#include "engraver/prob.hpp"
#include "engraver/time_tracer.hpp"
#include "engraver/translator_group.hpp"
#include "engraver/warn.hpp"
#include "scheme/error.hpp"
#include "scheme/hashtable.hpp"

namespace kestrun::context {

namespace val = kestrun_scheme::value;
namespace err = kestrun_scheme::error;
using val::car;
using val::cdr;

namespace {

bool global_context_prepare(Value target, Value event) {
    Context* g = listener_target(target);
    if (g == nullptr) return false;
    prob::Prob* ev = prob::as_stream_event(event);
    if (ev == nullptr || !g->global) return true;
    const Moment* m = moment::as_moment(ev->get_property(KESTRUN_SYM("moment")));
    if (m == nullptr) return true;
    GlobalPart& part = *g->global;
    part.prev_mom = part.prev_mom.main.sign == -2 ? *m : part.now_mom;
    part.now_mom = *m;
    return true;
}

// Seconds with two digits after the point.
std::string seconds_text(double seconds) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, seconds, std::chars_format::fixed, 2);
    return std::string(buf, r.ptr);
}

} // namespace

Context* Context::new_global(output_def::OutputDef& odef, context_def::ContextDef& def) {
    GlobalPart part;
    part.output_def = &odef;
    Context* g = def.instantiate(val::kNil, &part);
    if (g == nullptr) return nullptr;
    add_own_listener(*g, "Context::create_context_from_event", "CreateContext");
    Value prepare = listener::method_procedure("Global_context::prepare", global_context_prepare);
    g->event_source->add_listener(listener::Listener::make(prepare, g->self), KESTRUN_SYM("Prepare"));
    g->events_below->register_as_listener(*g->event_source);
    if (!context_property::apply_property_operations(*g, oldest_first(def.property_ops))) return nullptr;
    Value defaults = odef.lookup_variable(KESTRUN_SYM("property-defaults")).value_or(val::kNil);
    for (Value t = def.grob_descriptions; t.is_pair(); t = cdr(t)) {
        Value entry = car(t);
        if (!entry.is_pair()) {
            err::wrong_type("cdr", 1, entry);
            return nullptr;
        }
        std::vector<Value> items;
        for (Value a = cdr(entry); a.is_pair(); a = cdr(a)) items.push_back(car(a));
        Value alist = Value::list_with_tail(items.data(), items.size(), defaults);
        Value props = context_property::GrobProperties::make(alist, val::kNil, alist, alist, 0);
        if (!g->set_property(car(entry), props)) return nullptr;
    }
    return g;
}

RunResult run_translator(prob::Prob& music, output_def::OutputDef& odef) {
    std::optional<Value> found = odef.lookup_variable(KESTRUN_SYM("Global"));
    context_def::ContextDef* def = found ? context_def::as_context_def(*found) : nullptr;
    if (def == nullptr) {
        warn::programming_error("definition for Global context not found");
        warn::programming_error("failed to create global context");
        return {false, nullptr};
    }
    Context* g = Context::new_global(odef, *def);
    if (g == nullptr) return {true, nullptr};
    translator_group::TranslatorGroup* group = translator_group::TranslatorGroup::new_plain();
    if (!group->impl->connect_to_context(*group, *g)) return {true, g};
    g->implementation = group;
    warn::print_message(warn::LOG_INFO, {}, "Interpreting music...", true);
    const int result = g->iterate(music, false);
    if (result == 2) return {true, g};
    if (result == 0) {
        music.warning("skipping zero-duration score");
        music.warning("to suppress this, consider adding a spacer rest");
    }
    return {false, g};
}

int Context::iterate(prob::Prob& music, bool allow_zero_duration) {
    time_tracer::ScopedSlice slice("Translate");
    const auto started = std::chrono::steady_clock::now();
    auto finish = [&](int result) {
        if (result != 2) {
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            warn::print_message(warn::LOG_DEBUG, {}, "elapsed time: " + seconds_text(seconds) + " seconds", false);
        }
        return result;
    };

    music_iterator::MusicIterator* iter = music_iterator::create_iterator(nullptr, music);
    if (iter == nullptr) return 2;
    const Moment length = iter->music_length;
    if (!allow_zero_duration) {
        const Moment span = length - iter->start_mom;
        const bool empty = span.main.sign == 0 && span.grace.sign == 0;
        if (empty || (!(iter->pending_moment() < music_iterator::infinity_moment()) && !iter->run_always()))
            return finish(0);
    }
    GlobalPart& part = *global;
    part.prev_mom.main = Rational::infinity(-1);
    part.now_mom.main = Rational::infinity(-1);
    Moment final_mom = length;
    if (final_mom.main.is_infinite()) {
        music.warning("cannot determine music length");
        final_mom = Moment();
    }
    add_moment_to_process(Moment());
    bool first = true;
    while (true) {
        Moment pending = iter->pending_moment();
        const bool ok = pending < music_iterator::infinity_moment() || iter->run_always();
        Moment w = sneaky_insert_extra_moment(pending);
        if (w > final_mom) break;
        if (w == global->prev_mom) {
            warn::programming_error("Moment is not increasing.  Aborting interpretation.");
            break;
        }
        if (!send_stream_event(KESTRUN_SYM("Prepare"), nullptr, {{KESTRUN_SYM("moment"), Moment::to_value(w)}}))
            return 2;
        if (first) {
            first = false;
            if (!iter->init_context(*this)) return 2;
        }
        if (ok && !iter->process(w)) return 2;
        Value step = make_stream_event(KESTRUN_SYM("OneTimeStep"));
        if (step.failed() || !event_source->dispatch(step)) return 2;
        if (!apply_finalizations() || !check_removal()) return 2;
    }
    if (!music_iterator::quit(*iter)) return 2;
    if (!check_removal()) return 2;
    if (!send_stream_event(KESTRUN_SYM("Finish"), nullptr, {})) return 2;
    return finish(1);
}

void Context::add_moment_to_process(const Moment& m) {
    if (!global) return;
    if (m < global->now_mom) warn::programming_error("trying to freeze in time");
    for (const Moment& e : global->extra_moments)
        if (e.main == m.main && e.grace == m.grace) return;
    global->extra_moments.push_back(m);
}

Moment Context::sneaky_insert_extra_moment(Moment w) {
    if (!global) return w;
    std::vector<Moment>& extra = global->extra_moments;
    const Moment now = global->now_mom;
    while (true) {
        // Moments asked for after their time has passed stay unreached:
        // steps only move forward.
        auto smallest = extra.end();
        for (auto it = extra.begin(); it != extra.end(); ++it)
            if (!(*it < now) && (smallest == extra.end() || *it < *smallest)) smallest = it;
        if (smallest == extra.end() || *smallest > w) break;
        w = *smallest;
        extra.erase(smallest);
    }
    return w;
}

} // namespace kestrun::context
