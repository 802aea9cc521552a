#include "engraver/performer.hpp"

#include <memory>

#include "engraver/context.hpp"
#include "engraver/dispatcher.hpp"
#include "engraver/listener.hpp"
#include "engraver/midi/performance.hpp"
#include "engraver/prob.hpp"
#include "engraver/translator.hpp"
#include "scheme/hashtable.hpp"

namespace kestrun::performer {

namespace val = kestrun_scheme::value;
using translator_group::TranslatorGroup;
using val::car;
using val::cdr;

PerformerGroup* performer_group_of(TranslatorGroup* group) {
    return group == nullptr ? nullptr : dynamic_cast<PerformerGroup*>(group->impl.get());
}

namespace {

// The score performer behind a listener's target, or none for a target
// that is no performer group; a group that is not a connected score
// performer stops the program.
PerformerGroup* score_performer_target(Value target, TranslatorGroup*& group) {
    group = translator_group::as_translator_group(target);
    PerformerGroup* p = performer_group_of(group);
    if (p == nullptr) return nullptr;
    if (group->context == nullptr) val::fatal("connected translator group");
    if (!p->score_performer) val::fatal("score performer");
    return p;
}

bool score_performer_prepare(Value target, Value event) {
    TranslatorGroup* group = nullptr;
    PerformerGroup* p = score_performer_target(target, group);
    if (p == nullptr) return true;
    prob::Prob* ev = prob::as_stream_event(event);
    if (ev == nullptr) return true;
    const Moment* m = moment::as_moment(ev->get_property(KESTRUN_SYM("moment")));
    if (m == nullptr) return true;
    p->audio_column = midi::audio::AudioColumn::make(*m);
    p->announce_element(*group, {midi::audio::AudioElementRef::of(p->audio_column), val::kFalse, nullptr});
    return translator_group::precomputed_recurse_over_translators(*group->context, 0, 1);
}

// Adds the time skipped since the last skipped step to the offset and
// publishes it as midiSkipOffset.
bool grow_skip_offset(PerformerGroup& p, context::Context& c) {
    p.skip_offset -= p.audio_column->when_mom - p.skip_start;
    return c.set_property(KESTRUN_SYM("midiSkipOffset"), Moment::to_value(p.skip_offset));
}

bool score_performer_one_time_step(Value target, Value) {
    TranslatorGroup* group = nullptr;
    PerformerGroup* p = score_performer_target(target, group);
    if (p == nullptr) return true;
    context::Context& c = *group->context;
    if (p->audio_column == nullptr) p->audio_column = midi::audio::AudioColumn::make(c.current_moment());
    Moment& when = p->audio_column->when_mom;
    if (c.find_property(KESTRUN_SYM("skipTypesetting")) == std::optional<Value>(val::kTrue)) {
        if (!p->skipping) p->skipping = true;
        else if (!grow_skip_offset(*p, c)) return false;
        p->skip_start = when;
        when += p->skip_offset;
        return translator_group::precomputed_recurse_over_translators(c, 1, 1);
    }
    if (p->skipping) {
        if (!grow_skip_offset(*p, c)) return false;
        p->skipping = false;
    }
    when += p->skip_offset;
    return translator_group::precomputed_recurse_over_translators(c, 2, 1) &&
           translator_group::precomputed_recurse_over_translators(c, 3, 1) && p->do_announces(*group) &&
           translator_group::precomputed_recurse_over_translators(c, 1, 1);
}

bool score_performer_finish(Value target, Value) {
    TranslatorGroup* group = nullptr;
    PerformerGroup* p = score_performer_target(target, group);
    if (p == nullptr) return true;
    context::Context& c = *group->context;
    if (p->performance == nullptr) val::fatal("performance");
    p->performance->ports = c.get_property(KESTRUN_SYM("midiChannelMapping")) == KESTRUN_SYM("voice");
    return translator_group::recurse_over_translators(c, translator_group::translator_finalize,
                                                      translator_group::group_finalize, 1);
}

struct ScorePerformerListener {
    const char* method;
    const char* event_class;
    listener::Method body;
};

constexpr ScorePerformerListener SCORE_PERFORMER_LISTENERS[] = {
    {"Score_performer::one_time_step", "OneTimeStep", score_performer_one_time_step},
    {"Score_performer::prepare", "Prepare", score_performer_prepare},
    {"Score_performer::finish", "Finish", score_performer_finish},
};

Value score_performer_listener(const ScorePerformerListener& l, const TranslatorGroup& g) {
    return listener::Listener::make(listener::method_procedure(l.method, l.body), g.self);
}

} // namespace

bool PerformerGroup::connect_to_context(TranslatorGroup& group, context::Context& c) {
    if (!group.base_connect_to_context(c)) return false;
    if (score_performer)
        for (const ScorePerformerListener& l : SCORE_PERFORMER_LISTENERS)
            c.root()->event_source->add_listener(score_performer_listener(l, group), val::intern(l.event_class));
    return true;
}

bool PerformerGroup::disconnect_from_context(TranslatorGroup& group) {
    if (score_performer && group.context != nullptr)
        for (const ScorePerformerListener& l : SCORE_PERFORMER_LISTENERS)
            group.context->root()->event_source->remove_listener(score_performer_listener(l, group),
                                                                 val::intern(l.event_class));
    return group.base_disconnect_from_context();
}

bool PerformerGroup::initialize(TranslatorGroup& group) {
    if (!score_performer) return true;
    performance = midi::performance::Performance::make(false);
    context::Context& c = *group.context;
    if (!c.set_property(KESTRUN_SYM("output"), performance->self)) return false;
    context::Context* top = c.global_context();
    if (top == nullptr) val::fatal("the top context is the global context");
    performance->midi = top->global->output_def;
    return true;
}

void PerformerGroup::announce_element(TranslatorGroup& group, const AudioElementInfo& info) {
    announcements.push_back(info);
    if (!score_performer) {
        context::Context* c = group.context;
        if (c != nullptr && c->parent != nullptr)
            if (PerformerGroup* up = performer_group_of(c->parent->implementation))
                up->announce_element(*c->parent->implementation, info);
        return;
    }
    if (performance == nullptr) val::fatal("score performer without performance");
    using Kind = midi::audio::AudioElementRef::Kind;
    if (info.element.kind == Kind::staff)
        performance->audio_staffs.push_back(static_cast<midi::audio::AudioStaff*>(info.element.element));
    performance->audio_elements.push_back(info.element);
    if (midi::audio::AudioItem* item = info.element.item()) item->origin = info.event;
    else if (info.element.kind == Kind::span_dynamic)
        static_cast<midi::audio::AudioSpanDynamic*>(info.element.element)->origin = info.event;
}

bool PerformerGroup::do_announces(TranslatorGroup& group) {
    if (context::Context* c = group.context) {
        for (Value t = c->children; t.is_pair(); t = cdr(t)) {
            context::Context* child = context::as_context(car(t));
            if (child == nullptr) continue;
            if (PerformerGroup* p = performer_group_of(child->implementation))
                if (!p->do_announces(*child->implementation)) return false;
        }
    }
    if (announcements.empty()) return true;
    if (score_performer) {
        if (audio_column == nullptr) val::fatal("score performer without audio column");
        for (const AudioElementInfo& info : announcements) {
            if (std::optional<midi::audio::AudioItemRef> ref = info.element.item_ref()) {
                audio_column->audio_items.push_back(*ref);
                ref->item->column = audio_column;
            }
        }
    }
    for (std::size_t i = 0; i < announcements.size(); ++i) {
        const AudioElementInfo info = announcements[i];
        for (Value t = group.translators; t.is_pair(); t = cdr(t)) {
            translator::Translator* tr = translator::as_translator(car(t));
            if (tr == nullptr || !tr->impl->is_performer() || tr == info.origin) continue;
            if (!tr->impl->acknowledge_audio_element(*tr, info)) return false;
        }
    }
    announcements.clear();
    return true;
}

void register_group_classes() {
    translator_group::add_group_kind("Performer_group", [] {
        return std::unique_ptr<translator_group::TranslatorGroupImpl>(std::make_unique<PerformerGroup>(false));
    });
    translator_group::add_group_kind("Score_performer", [] {
        return std::unique_ptr<translator_group::TranslatorGroupImpl>(std::make_unique<PerformerGroup>(true));
    });
}

} // namespace kestrun::performer
