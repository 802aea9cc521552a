#pragma once
// Event dispatchers: each hands a stream event to the listeners of the
// event's classes, in ascending priority and once per priority. A
// dispatcher can hear other (upstream) dispatchers, which then forward to
// it the classes it has listeners for.

#include <cstdint>
#include <string>

#include "scheme/value.hpp"

namespace kestrun::dispatcher {

using kestrun_scheme::value::Value;

class Dispatcher : public kestrun_scheme::value::Object {
public:
    // Event-class symbol to a list of (priority . listener), ascending.
    // Lists are replaced, never changed in place, so a dispatch walks the
    // lists as they stood when it began.
    Value listeners;
    Value self_value = kestrun_scheme::value::kFalse;
    // (upstream dispatcher . reserved priority), newest first.
    Value dispatchers = kestrun_scheme::value::kNil;
    // The classes with listeners here, newest first.
    Value listen_classes = kestrun_scheme::value::kNil;
    // The last priority handed out.
    std::int32_t priority_count = 0;

    explicit Dispatcher(Value table) : listeners(table) {}

    // A new dispatcher with no listeners.
    static Dispatcher* make();

    // The next priority number of this dispatcher.
    std::int32_t next_priority() { return ++priority_count; }

    // Adds the listener for the class at the priority; the first listener
    // of a class makes every upstream forward that class here.
    void add_listener(Value callback, Value event_class, std::int64_t priority);
    // Adds the listener with this dispatcher's next priority.
    void add_listener(Value callback, Value event_class) { add_listener(callback, event_class, next_priority()); }
    void remove_listener(Value callback, Value event_class);
    // This dispatcher starts or stops hearing the upstream one.
    void register_as_listener(Dispatcher& upstream);
    void unregister_as_listener(Dispatcher& upstream);
    // Delivers the event; false with a listener's error pending.
    bool dispatch(Value event);
    // The classes that have listeners here.
    Value listened_types() const;
    // Whether the class has a listener here.
    bool is_listened_class(Value event_class) const;

    std::string_view type_name() const override { return "Dispatcher"; }
    void print(std::string& out, bool write) const override;

private:
    Value class_listeners(Value event_class) const;
};

Dispatcher* as_dispatcher(Value v);

void register_primitives();

} // namespace kestrun::dispatcher
