#pragma once
// The values that dispatchers store and call with stream events: a method
// procedure bound to a target object, and the named native methods that
// contexts, translator groups and translators register.

#include <optional>
#include <string>
#include <string_view>

#include "scheme/value.hpp"

namespace kestrun::listener {

using kestrun_scheme::value::Value;

class Listener : public kestrun_scheme::value::Object {
public:
    // A native listener method or a Scheme procedure of (target, event).
    Value method;
    // The context, translator group, translator or iterator worked on.
    Value target;

    Listener(Value m, Value t) : method(m), target(t) {}

    // A new listener value.
    static Value make(Value method, Value target);

    // Calls the method with the target and the event; the unspecified value,
    // or 0 with the method's error pending.
    Value call(Value event) const;

    std::string_view type_name() const override { return "Listener"; }
    void print(std::string& out, bool write) const override;
    // Equal to a listener with the identical method and target.
    bool equal(Value other) const override;
    std::optional<Value> apply(Value self, const Value* args, std::size_t n) override;
    bool is_procedure() const override { return true; }
};

Listener* as_listener(Value v);

// Whether the two stored listeners are the same one: listeners with
// identical method and target, or else identical values.
bool same_listener(Value a, Value b);

// The body of a named listener method: false with an error pending.
using Method = bool (*)(Value target, Value event);

// The native procedure of the named listener method ("Context::change_parent"),
// made once per thread. Applied to anything but (target, event) it raises
// misc-error "expected a target and an event" under its name.
Value method_procedure(std::string_view name, Method body);

} // namespace kestrun::listener
