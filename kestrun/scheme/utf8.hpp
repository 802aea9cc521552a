#pragma once

#include <string>
#include <string_view>

namespace kestrun_scheme::utf8 {

// The code points of a UTF-8 text. The interpreter's own texts are valid UTF-8, so this
// decodes without validation; a truncated last sequence takes the bits that are there.
std::u32string decode(std::string_view s);

// Bytes from outside read as UTF-8: every ill-formed sequence (each maximal
// invalid subpart) becomes U+FFFD.
std::string repair(std::string_view bytes);
// The code points of bytes from outside, ill-formed sequences read as in repair.
void decode_repaired(std::string_view bytes, std::u32string& out);

} // namespace kestrun_scheme::utf8
