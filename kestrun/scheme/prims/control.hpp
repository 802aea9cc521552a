#pragma once
// Control, procedure, fluid, hook, loading and module-form primitives.

#include <cstdint>
#include <optional>
#include <vector>

#include "scheme/value.hpp"

namespace kestrun_scheme::prims::control {

using value::Value;

class CaseLambda : public value::Object {
public:
    std::vector<Value> clauses;
    std::string_view type_name() const override { return "procedure"; }
    std::optional<Value> apply(Value self, const Value* args, std::size_t n) override;
    bool is_procedure() const override { return true; }
};

class ProcedureWithSetter : public value::Object {
public:
    Value procedure;
    Value setter;
    ProcedureWithSetter(Value p, Value s) : procedure(p), setter(s) {}
    std::string_view type_name() const override { return "procedure-with-setter"; }
    std::optional<Value> apply(Value self, const Value* args, std::size_t n) override;
    bool is_procedure() const override { return true; }
};

class Continuation : public value::Object {
public:
    std::int64_t id;
    explicit Continuation(std::int64_t i) : id(i) {}
    std::string_view type_name() const override { return "continuation"; }
    std::optional<Value> apply(Value self, const Value* args, std::size_t n) override;
    bool is_procedure() const override { return true; }
};

class Promise : public value::Object {
public:
    Value thunk;
    std::optional<Value> value;
    explicit Promise(Value t) : thunk(t) {}
    std::string_view type_name() const override { return "promise"; }
};

class Fluid : public value::Object {
public:
    Value value;
    explicit Fluid(Value v) : value(v) {}
    std::string_view type_name() const override { return "fluid"; }
};

class Parameter : public value::Object {
public:
    Value converter;
    Value value;
    Parameter(Value c, Value v) : converter(c), value(v) {}
    std::string_view type_name() const override { return "parameter"; }
    std::optional<Value> apply(Value self, const Value* args, std::size_t n) override;
    bool is_procedure() const override { return true; }
};

class Hook : public value::Object {
public:
    std::int64_t borrow = 0;
    std::vector<Value> procedures;
    std::string_view type_name() const override { return "hook"; }
};

extern thread_local std::int64_t ESCAPE_COUNTER;

Value procedure_name(Value v);
Value procedure_property(Value procedure, Value key);
// False with an error pending.
bool set_procedure_property(Value procedure, Value key, Value value);
Value object_property(Value object, Value key);
void set_object_property(Value object, Value key, Value value);
Value make_procedure_with_setter(Value procedure, Value setter);
// The whole behaviour of catch; handler-less pre-unwind when absent.
Value catch_(Value key, Value thunk, Value handler, std::optional<Value> pre_unwind);

void register_primitives();

} // namespace kestrun_scheme::prims::control
