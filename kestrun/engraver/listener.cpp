#include "engraver/listener.hpp"

#include <unordered_map>

#include "scheme/error.hpp"
#include "scheme/eval.hpp"
#include "scheme/prims.hpp"

namespace kestrun::listener {

namespace val = kestrun_scheme::value;
namespace err = kestrun_scheme::error;

Value Listener::make(Value method, Value target) { return val::make_foreign<Listener>(method, target); }

Value Listener::call(Value event) const {
    const Value args[2] = {target, event};
    Value r = kestrun_scheme::eval::apply(method, args, 2);
    return r.failed() ? r : val::kUnspecified;
}

void Listener::print(std::string& out, bool) const { out += "#<Listener>"; }

bool Listener::equal(Value other) const {
    const Listener* o = as_listener(other);
    return o != nullptr && o->method == method && o->target == target;
}

std::optional<Value> Listener::apply(Value self, const Value* args, std::size_t n) {
    if (n != 1) return Value(err::wrong_num_args(self));
    return call(args[0]);
}

Listener* as_listener(Value v) { return val::as_foreign<Listener>(v); }

bool same_listener(Value a, Value b) {
    const Listener* x = as_listener(a);
    const Listener* y = as_listener(b);
    if (x != nullptr && y != nullptr) return x->method == y->method && x->target == y->target;
    return a == b;
}

Value method_procedure(std::string_view name, Method body) {
    thread_local std::unordered_map<std::string, Value> made;
    std::string key(name);
    auto it = made.find(key);
    if (it != made.end()) return it->second;
    Value proc = kestrun_scheme::prims::make_native(key, [key, body](const Value* args, std::size_t n) -> Value {
        if (n != 2) return err::misc(key, "expected a target and an event", {});
        if (!body(args[0], args[1])) return err::Thrown{};
        return val::kUnspecified;
    });
    made.emplace(std::move(key), proc);
    return proc;
}

} // namespace kestrun::listener
