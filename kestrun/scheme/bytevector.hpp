#pragma once
// Bytevector objects.

#include <cstdint>
#include <string>
#include <vector>

#include "scheme/value.hpp"

namespace kestrun_scheme::bytevector {

class Bytevector : public value::Object {
public:
    std::vector<std::uint8_t> bytes;
    bool u8_spelling = false; // the literal was written #u8( rather than #vu8(

    std::string_view type_name() const override { return "bytevector"; }
    void print(std::string& out, bool write) const override;
    bool equal(value::Value other) const override;
};

value::Value make(std::vector<std::uint8_t> bytes);
Bytevector* as_bytevector(value::Value v);

// Binds bytevector?, make-bytevector and the other bytevector primitives.
void register_primitives();

} // namespace kestrun_scheme::bytevector
