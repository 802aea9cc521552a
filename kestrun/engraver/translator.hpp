#pragma once
// Translators: everything that listens to music while it is interpreted
// (engravers, performers and the plain translators that keep time and
// marks) implements TranslatorImpl; a Translator binds one implementation
// to the context it serves and gives it a Scheme value.

#include <memory>
#include <string>
#include <string_view>

#include "engraver/moment.hpp"
#include "scheme/value.hpp"

namespace kestrun::context {
class Context;
}
namespace kestrun::performer {
struct AudioElementInfo;
}

namespace kestrun::translator {

using kestrun_scheme::value::Value;

class Translator;

// The operations of a translator class. The context-work operations return
// false with a Scheme error pending; the defaults do nothing and succeed.
class TranslatorImpl {
public:
    virtual ~TranslatorImpl() = default;

    virtual std::string_view class_name() const = 0;
    // Placed after the ordinary translators of its group.
    virtual bool must_be_last() const { return false; }
    // Kept in performer (MIDI) groups, in engraver (layout) groups.
    virtual bool is_midi() const = 0;
    virtual bool is_layout() const = 0;

    // After the translator's listeners were added to the context.
    virtual bool connect_to_context(Translator&) { return true; }
    // Once, after the whole group is connected.
    virtual bool initialize(Translator&) { return true; }
    // Once, when the context or the score ends.
    virtual bool finalize(Translator&) { return true; }
    // Before the translator's listeners are removed.
    virtual bool disconnect_from_context(Translator&) { return true; }

    // The time-step operations, by index 0 to 4.
    virtual bool start_translation_timestep(Translator&) { return true; }
    virtual bool stop_translation_timestep(Translator&) { return true; }
    virtual bool pre_process_music(Translator&) { return true; }
    virtual bool process_music(Translator&) { return true; }
    virtual bool process_acknowledged(Translator&) { return true; }

    // (event-class symbol . listener method procedure) pairs.
    virtual Value listener_list() const = 0;
    virtual bool is_engraver() const = 0;
    virtual bool is_performer() const = 0;
    virtual bool acknowledge_audio_element(Translator&, const performer::AudioElementInfo&) { return true; }
    // The acknowledger procedure for the interface; direction -1 for new
    // grobs, any other for ended ones; the undefined value when none.
    virtual Value get_acknowledger(Value interface_symbol, int direction) const;
};

// The flags of the plain translators that both engraver and performer
// groups keep (Timing_translator, Mark_tracking_translator).
class PlainTranslatorImpl : public TranslatorImpl {
public:
    bool is_midi() const override { return true; }
    bool is_layout() const override { return true; }
    bool is_engraver() const override { return false; }
    bool is_performer() const override { return false; }
};

class Translator : public kestrun_scheme::value::Object {
public:
    context::Context* context;
    std::unique_ptr<TranslatorImpl> impl;
    Value self = kestrun_scheme::value::kFalse;

    Translator(context::Context* c, std::unique_ptr<TranslatorImpl> i) : context(c), impl(std::move(i)) {}

    static Translator* make(context::Context* context, std::unique_ptr<TranslatorImpl> impl);

    // The score context above the translator's context (the first context
    // below the global one on its chain), or none.
    context::Context* find_score_context() const;

    std::string_view type_name() const override { return "Translator"; }
    void print(std::string& out, bool write) const override;
};

Translator* as_translator(Value v);
// The translator in the value, or none after wrong-type-arg expecting
// "Translator" under the Scheme name of the subr.
Translator* translator_arg(std::string_view subr, std::int64_t position, Value v);

// The implementation inside a translator value when it is of type T.
template <class T> T* impl_of(Value v) {
    Translator* t = as_translator(v);
    return t == nullptr ? nullptr : dynamic_cast<T*>(t->impl.get());
}

// A fresh implementation of one translator class.
using StateCreator = std::unique_ptr<TranslatorImpl> (*)();

// The applicable object that makes a translator of a built-in class for a
// context.
class TranslatorCreator : public kestrun_scheme::value::Object {
public:
    std::string name;
    StateCreator make_state;

    TranslatorCreator(std::string n, StateCreator s) : name(std::move(n)), make_state(s) {}

    std::string_view type_name() const override { return "Translator_creator"; }
    void print(std::string& out, bool write) const override;
    // Exactly one argument, a context: a new translator for it.
    std::optional<Value> apply(Value self, const Value* args, std::size_t n) override;
    bool is_procedure() const override { return true; }
};

// Registers a built-in class under its name with its description.
void add_translator(std::string_view name, Value description, StateCreator creator);

// The event class of a listen method's name: "bar_check" (or
// "listen_bar_check") gives bar-check-event.
Value event_class_symbol(std::string_view method_name);

// The event's "length" Moment (zero when absent); in grace time its main
// part becomes the grace part.
moment::Moment get_event_length_at(Value event, const moment::Moment& now);

// A listener alist entry (event class of the listen method . its
// procedure), for listener lists built once per thread.
using ListenBody = bool (*)(Value target, Value event);
Value listener_entry(std::string_view class_name, std::string_view method_name, ListenBody body);

// Checks the arguments of a listen trampoline: a translator (position 1)
// whose implementation is a T, named class_name in the error, and a stream
// event (position 2); the translator goes to the last argument. None after wrong-type-arg under vd:trampoline.
template <class T> T* listen_target(Value target, Value event, std::string_view class_name, Translator*& translator);

void register_primitives();

// The wrong-type error of a listen trampoline's argument; false.
bool trampoline_wrong_type(std::int64_t position, std::string_view expected, Value v);
bool is_stream_event_value(Value v);

template <class T> T* listen_target(Value target, Value event, std::string_view class_name, Translator*& translator) {
    Translator* t = translator_arg("trampoline", 1, target);
    translator = t;
    if (t == nullptr) return nullptr;
    T* impl = dynamic_cast<T*>(t->impl.get());
    if (impl == nullptr) {
        trampoline_wrong_type(1, class_name, target);
        return nullptr;
    }
    if (!is_stream_event_value(event)) {
        trampoline_wrong_type(2, "Stream_event", event);
        return nullptr;
    }
    return impl;
}

} // namespace kestrun::translator
