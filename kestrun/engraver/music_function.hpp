#pragma once
// Music functions: a procedure with a signature of type predicates for its
// result and its arguments, some of them optional with a default. Calling
// one matches the arguments, fills in defaults, checks the result and marks
// music results with the input location of the call.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "scheme/value.hpp"

namespace kestrun::music_function {

using kestrun_scheme::value::Value;

class MusicFunction : public kestrun_scheme::value::Object {
public:
    // The result type, then the argument types; each a predicate, or a
    // pair (predicate . default) for an optional argument.
    Value signature;
    Value function;
    Value self = kestrun_scheme::value::kFalse;

    MusicFunction(Value s, Value f) : signature(s), function(f) {}

    // The result of the call, or 0 with an error pending.
    Value call(const Value* args, std::size_t n);

    std::string_view type_name() const override { return "Music_function"; }
    void print(std::string& out, bool write) const override;
    std::optional<Value> apply(Value self, const Value* args, std::size_t n) override;
    bool is_procedure() const override { return true; }
};

MusicFunction* as_music_function(Value v);

void register_primitives();

} // namespace kestrun::music_function
