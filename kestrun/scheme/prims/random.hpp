#pragma once
// Reproducible random numbers (SplitMix64), random-state objects and
// temporary file names drawn from the same generator.

#include <cstdint>
#include <string>
#include <string_view>

#include "scheme/value.hpp"

namespace kestrun_scheme::prims::random {

using value::Value;

inline constexpr std::uint64_t INITIAL_STATE = 0x853c49e6748fea9b;

// One step of the generator: advances state and yields the next word.
std::uint64_t next(std::uint64_t& state);

class RandomState : public value::Object {
public:
    std::uint64_t state;
    explicit RandomState(std::uint64_t s) : state(s) {}
    std::string_view type_name() const override { return "random-state"; }
    void print(std::string& out, bool write) const override;
};

Value make_random_state(std::uint64_t state);
RandomState* as_random_state(Value v);

// tmpnam and mkstemp!.
void install_temporary_file_bindings();
// random, random:uniform, random:normal, the state primitives and *random-state*.
void install_random_bindings();

} // namespace kestrun_scheme::prims::random
