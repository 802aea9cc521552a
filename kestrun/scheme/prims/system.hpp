#pragma once
// The operating-system vocabulary of the interpreter: files, directories,
// paths, the environment, the process and host, and the argument checks and
// conversions that the system, pipe, time and random primitives share.

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "scheme/value.hpp"

namespace kestrun_scheme::prims::system {

using value::Value;

// Binds name to v in the core module.
void define_core_variable(std::string_view name, Value v);

// The text of a string argument; none with wrong-type-arg (expecting
// "string") pending.
std::optional<std::string> string_arg(std::string_view subr, std::int64_t pos, Value v);

// A fixnum, or a real with an integral value below 9e18 in magnitude; none
// with wrong-type-arg (expecting "exact integer") pending.
std::optional<std::int64_t> exact_integer_arg(std::string_view subr, std::int64_t pos, Value v);

// Element index of a vector longer than index; otherwise wrong-type-arg for
// position 1 (the accessors of stat, uname, times and time vectors).
Value vector_element(std::string_view subr, Value v, std::size_t index);

// Bytes from the system as text, each invalid UTF-8 sequence replaced by U+FFFD.
std::string lossy_text(std::string_view bytes);

// The 15-element stat vector of a file's metadata.
Value stat_vector(const struct ::stat& st);

// The name of a directory entry as text; none for an entry without a name.
std::optional<std::string> dir_entry_name(const char* raw);

// The Scheme-visible open flags are fixed numbers (O_CREAT is 512, O_EXCL
// 2048, O_TRUNC 1024, O_APPEND 8); this gives the flags the system takes.
int system_open_flags(std::int64_t scheme_flags);

// Registers the system primitives and variables in the core module.
void install_system_bindings();

} // namespace kestrun_scheme::prims::system
