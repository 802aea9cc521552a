#pragma once
// The object system: classes with slots and precedence lists, instances,
// generic functions with methods specialised on argument classes, and
// methods that extend native operations by name.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "scheme/value.hpp"

namespace kestrun_scheme::kos {

using value::Value;

struct SlotDef {
    Value name = value::kFalse;
    Value init_keyword = value::kFalse;
    std::optional<Value> init_value;
    std::optional<Value> init_thunk;
};

class Class : public value::Object {
public:
    std::vector<SlotDef> slots;
    Value name = value::kFalse;
    std::vector<Value> precedence; // the class itself first, <top> last

    std::string_view type_name() const override { return "class"; }
    void print(std::string& out, bool write) const override;
};

struct Method {
    std::vector<Value> specialisers;
    Value procedure = value::kFalse;
    bool rest = false;
};

class Generic : public value::Object {
public:
    Value name = value::kFalse;
    Value fallback = value::kFalse;
    std::vector<Method> methods;
    Value setter = value::kFalse;

    std::string_view type_name() const override { return "generic"; }
    void print(std::string& out, bool write) const override;
    std::optional<Value> apply(Value self, const Value* args, std::size_t n) override;
    bool is_procedure() const override { return true; }
};

class Instance : public value::Object {
public:
    Value klass = value::kFalse;
    std::vector<Value> slot_values;

    std::string_view type_name() const override { return "instance"; }
    void print(std::string& out, bool write) const override;
};

Class* as_class(Value v);
Generic* as_generic(Value v);
Instance* as_instance(Value v);

Value class_of(Value v);
Value foreign_class(std::string_view type_name);
Value make_class(std::string_view name, const std::vector<Value>& supers, std::vector<SlotDef> slots);
void define_builtin_class(std::string_view name, const std::vector<std::string_view>& supers);
Value builtin_class(std::string_view name);
std::optional<std::size_t> class_position(Value v, Value klass);
Value slot_ref(Value instance, Value slot_name);
Value make_instance(Value klass, const Value* args, std::size_t n);
Value add_method(Value current, Value name, Method method);
// The most specific method registered under a native operation's name.
std::optional<Value> lookup_method_by_name(std::string_view name, const Value* args, std::size_t n);
// Applies such a method: (handled, result).
std::pair<bool, Value> dispatch_primitive(std::string_view name, const Value* args, std::size_t n);
std::optional<Value> instance_value(const Instance* payload);

// Defines the built-in classes, the number hook, the definition forms and
// the object-system and record primitives.
void install_kos_bindings();

} // namespace kestrun_scheme::kos
