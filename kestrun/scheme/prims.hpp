#pragma once
// Native procedures with captured state.

#include <functional>
#include <string>

#include "scheme/value.hpp"

namespace kestrun_scheme::prims {

using value::Value;

class NativeFn : public value::Object {
public:
    using Fn = std::function<Value(const Value* args, std::size_t n)>;
    std::string name;
    Fn fn;

    NativeFn(std::string n, Fn f) : name(std::move(n)), fn(std::move(f)) {}
    std::string_view type_name() const override { return "procedure"; }
    void print(std::string& out, bool write) const override;
    std::optional<Value> apply(Value self, const Value* args, std::size_t n) override;
    bool is_procedure() const override { return true; }
};

Value make_native(std::string name, NativeFn::Fn fn);
NativeFn* as_native(Value v);

} // namespace kestrun_scheme::prims
