#pragma once
// The reader: characters from a port into data.

#include <cstdint>
#include <optional>

#include "scheme/value.hpp"

namespace kestrun_scheme::reader {

using value::Value;

struct SourceLoc {
    Value file = value::kFalse;
    std::int64_t line = 0;   // from 0
    std::int64_t column = 0; // from 0
};

// The thread's read options, in their documented order.
struct ReadOptions {
    Value positions = value::kTrue;
    Value case_insensitive = value::kFalse;
    Value keywords = value::kFalse;
    Value r6rs_hex_escapes = value::kFalse;
    Value square_brackets = value::kTrue;
    Value hungry_eol_escapes = value::kFalse;
    Value curly_infix = value::kFalse;
    Value r7rs_symbols = value::kFalse;
    Value bytestrings = value::kFalse;
};
ReadOptions& read_options();

// The next datum, the end-of-file object, or 0 with an error pending.
Value read(Value port);

std::optional<SourceLoc> source_location(Value v);
void set_source_location(Value v, const SourceLoc& loc);
bool can_have_location(Value v);

bool keyword_style_option();
bool r6rs_hex_escapes_option();

// The car (cdr) of a pair; anything else raises wrong-type-arg from "car"
// ("cdr") for position 1 and answers 0.
Value car_checked(Value v);
Value cdr_checked(Value v);

// read-hash-extend: replaces (or with #f removes) the entry for c.
void update_hash_extension(char32_t c, Value procedure);

void register_primitives();

} // namespace kestrun_scheme::reader
