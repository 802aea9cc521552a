#pragma once
// Values that differ between final layout (the unpure part) and the
// estimates made before line breaking (the pure part).

#include <optional>
#include <string>

#include "scheme/value.hpp"

namespace kestrun::unpure_pure {

using kestrun_scheme::value::Value;

class UnpurePureContainer : public kestrun_scheme::value::Object {
public:
    Value unpure;
    std::optional<Value> pure;

    UnpurePureContainer(Value u, std::optional<Value> p) : unpure(u), pure(p) {}

    // Without a pure part, a value that is not a procedure serves as its own.
    static Value make(Value unpure, std::optional<Value> pure);

    std::string_view type_name() const override { return "Unpure_pure_container"; }
    void print(std::string& out, bool write) const override;
};

UnpurePureContainer* as_container(Value v);

} // namespace kestrun::unpure_pure
