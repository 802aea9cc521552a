#include "scheme/bytevector.hpp"

namespace kestrun_scheme::bytevector {

using namespace value;

void Bytevector::print(std::string& out, bool) const {
    out += u8_spelling ? "#u8(" : "#vu8(";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i) out += ' ';
        out += std::to_string(bytes[i]);
    }
    out += ')';
}

bool Bytevector::equal(Value other) const {
    Bytevector* b = as_bytevector(other);
    return b != nullptr && b->bytes == bytes;
}

Value make(std::vector<std::uint8_t> bytes) {
    Value v = make_foreign<Bytevector>();
    as_bytevector(v)->bytes = std::move(bytes);
    return v;
}

Bytevector* as_bytevector(Value v) { return as_foreign<Bytevector>(v); }

} // namespace kestrun_scheme::bytevector
