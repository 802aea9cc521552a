#include "engraver/mark_tracking_translator.hpp"

#include <memory>

#include "engraver/context.hpp"
#include "engraver/prob.hpp"
#include "scheme/number.hpp"

namespace kestrun::mark_tracking_translator {

namespace val = kestrun_scheme::value;
namespace num = kestrun_scheme::number;
using context::Context;

namespace {

const prob::Prob& mark_event(Value v) { return *prob::as_prob(v); }

// Whether the event's label makes it a numbered mark.
bool is_numbered(Value event) { return num::is_integer(mark_event(event).get_property(KESTRUN_SYM("label"))); }

// The value as an integer when it is an exact one that fits 64 bits.
std::optional<std::int64_t> exact_integer(Value v) {
    if (!num::is_exact_integer(v)) return std::nullopt;
    return num::to_i64(v);
}

std::uint64_t count_label(const Context& c, Value event, const char* count_property) {
    std::optional<std::int64_t> label = exact_integer(mark_event(event).get_property(KESTRUN_SYM("label")));
    if (label && *label > 0) return static_cast<std::uint64_t>(*label);
    std::optional<std::int64_t> count = exact_integer(c.get_property(val::intern(count_property)));
    if (count && *count >= 0) return static_cast<std::uint64_t>(*count) + 1;
    return 1;
}

} // namespace

std::uint64_t get_coda_mark_label(const Context& c, Value event) { return count_label(c, event, "codaMarkCount"); }
std::uint64_t get_segno_mark_label(const Context& c, Value event) { return count_label(c, event, "segnoMarkCount"); }

std::uint64_t get_rehearsal_mark_label(const Context& c, Value event) {
    std::optional<std::int64_t> label = exact_integer(mark_event(event).get_property(KESTRUN_SYM("label")));
    if (label && *label > 0) return static_cast<std::uint64_t>(*label);
    std::optional<std::int64_t> mark = exact_integer(c.get_property(KESTRUN_SYM("rehearsalMark")));
    if (mark && *mark >= 0) return static_cast<std::uint64_t>(*mark);
    return 0;
}

bool MarkTrackingTranslator::listen_performance_mark(Translator& t, Value event, MarkKind automatic,
                                                     MarkKind numbered) {
    const bool held = performance_event != val::kFalse;
    if (is_numbered(event)) {
        if (held && performance_kind != automatic) {
            prob::warn_reassign_event_ptr(mark_event(performance_event), mark_event(event));
            return true;
        }
        performance_kind = numbered;
    } else {
        if (first_step || performance_kind == automatic || performance_kind == numbered) return true;
        if (held) {
            prob::warn_reassign_event_ptr(mark_event(performance_event), mark_event(event));
            return true;
        }
        performance_kind = automatic;
    }
    performance_event = event;
    return t.context->set_property(KESTRUN_SYM("currentPerformanceMarkEvent"), event);
}

bool MarkTrackingTranslator::listen_coda_mark(Translator& t, Value event) {
    return listen_performance_mark(t, event, MarkKind::coda_mark, MarkKind::numbered_coda_mark);
}

bool MarkTrackingTranslator::listen_segno_mark(Translator& t, Value event) {
    return listen_performance_mark(t, event, MarkKind::segno_mark, MarkKind::numbered_segno_mark);
}

bool MarkTrackingTranslator::listen_section_label(Translator& t, Value event) {
    if (performance_event != val::kFalse) {
        prob::warn_reassign_event_ptr(mark_event(performance_event), mark_event(event));
        return true;
    }
    performance_event = event;
    performance_kind = MarkKind::section_label;
    return t.context->set_property(KESTRUN_SYM("currentPerformanceMarkEvent"), event);
}

bool MarkTrackingTranslator::listen_ad_hoc_mark(Translator& t, Value event) {
    if (rehearsal_event != val::kFalse) {
        prob::warn_reassign_event_ptr(mark_event(rehearsal_event), mark_event(event));
        return true;
    }
    rehearsal_event = event;
    rehearsal_kind = MarkKind::ad_hoc_mark;
    return t.context->set_property(KESTRUN_SYM("currentRehearsalMarkEvent"), event);
}

bool MarkTrackingTranslator::listen_rehearsal_mark(Translator& t, Value event) {
    const bool held = rehearsal_event != val::kFalse;
    if (is_numbered(event)) {
        if (held && rehearsal_kind != MarkKind::rehearsal_mark) {
            prob::warn_reassign_event_ptr(mark_event(rehearsal_event), mark_event(event));
            return true;
        }
        rehearsal_kind = MarkKind::numbered_rehearsal_mark;
    } else {
        if (rehearsal_kind == MarkKind::rehearsal_mark || rehearsal_kind == MarkKind::numbered_rehearsal_mark)
            return true;
        if (held) {
            prob::warn_reassign_event_ptr(mark_event(rehearsal_event), mark_event(event));
            return true;
        }
        rehearsal_kind = MarkKind::rehearsal_mark;
    }
    rehearsal_event = event;
    return t.context->set_property(KESTRUN_SYM("currentRehearsalMarkEvent"), event);
}

bool MarkTrackingTranslator::stop_translation_timestep(Translator& t) {
    Context& c = *t.context;
    if (first_step && (!c.set_property(KESTRUN_SYM("codaMarkCount"), Value::integer(0)) ||
                       !c.set_property(KESTRUN_SYM("segnoMarkCount"), Value::integer(0))))
        return false;
    if (performance_kind == MarkKind::coda_mark || performance_kind == MarkKind::numbered_coda_mark) {
        const std::uint64_t label = get_coda_mark_label(c, performance_event);
        if (!c.set_property(KESTRUN_SYM("codaMarkCount"), Value::integer(static_cast<std::int64_t>(label))))
            return false;
    } else if (performance_kind == MarkKind::segno_mark || performance_kind == MarkKind::numbered_segno_mark) {
        const std::uint64_t label = get_segno_mark_label(c, performance_event);
        if (!c.set_property(KESTRUN_SYM("segnoMarkCount"), Value::integer(static_cast<std::int64_t>(label))))
            return false;
    }
    if (rehearsal_kind == MarkKind::rehearsal_mark || rehearsal_kind == MarkKind::numbered_rehearsal_mark) {
        const std::uint64_t label = get_rehearsal_mark_label(c, rehearsal_event);
        if (label != 0 &&
            !c.set_property(KESTRUN_SYM("rehearsalMark"), Value::integer(static_cast<std::int64_t>(label) + 1)))
            return false;
    }
    if (performance_event != val::kFalse) {
        performance_event = val::kFalse;
        performance_kind = MarkKind::none;
        if (!c.unset_property(KESTRUN_SYM("currentPerformanceMarkEvent"))) return false;
    }
    if (rehearsal_event != val::kFalse) {
        rehearsal_event = val::kFalse;
        rehearsal_kind = MarkKind::none;
        if (!c.unset_property(KESTRUN_SYM("currentRehearsalMarkEvent"))) return false;
    }
    first_step = false;
    return true;
}

namespace {

template <bool (MarkTrackingTranslator::*Body)(Translator&, Value)> bool mark_trampoline(Value target, Value event) {
    Translator* t = nullptr;
    MarkTrackingTranslator* impl =
        translator::listen_target<MarkTrackingTranslator>(target, event, "Mark_tracking_translator", t);
    return impl != nullptr && (impl->*Body)(*t, event);
}

} // namespace

Value MarkTrackingTranslator::listener_list() const {
    thread_local Value list = [] {
        const char* cls = "Mark_tracking_translator";
        return Value::list({
            translator::listener_entry(cls, "listen_ad_hoc_mark",
                                       mark_trampoline<&MarkTrackingTranslator::listen_ad_hoc_mark>),
            translator::listener_entry(cls, "listen_coda_mark",
                                       mark_trampoline<&MarkTrackingTranslator::listen_coda_mark>),
            translator::listener_entry(cls, "listen_rehearsal_mark",
                                       mark_trampoline<&MarkTrackingTranslator::listen_rehearsal_mark>),
            translator::listener_entry(cls, "listen_section_label",
                                       mark_trampoline<&MarkTrackingTranslator::listen_section_label>),
            translator::listener_entry(cls, "listen_segno_mark",
                                       mark_trampoline<&MarkTrackingTranslator::listen_segno_mark>),
        });
    }();
    return list;
}

void register_primitives() {
    translator::add_translator(
        "Mark_tracking_translator",
        Value::list({Value::str("Decides which marks of a time step count and keeps the mark counts.")}),
        [] { return std::unique_ptr<translator::TranslatorImpl>(std::make_unique<MarkTrackingTranslator>()); });
}

} // namespace kestrun::mark_tracking_translator
