#pragma once
// Small text and list helpers of the engine (alist lookups, the "~"
// directive formatter, percent-encoding, identifier spelling) and the
// general vd: primitives built on them.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "scheme/value.hpp"

namespace kestrun::general {

using kestrun_scheme::value::Value;

// The first pair of the alist whose car is equal? to the key.
std::optional<Value> assoc(Value key, Value alist);
// The value under the key in the first alist of the chain that has it; a
// symbol key is compared by identity, any other key with equal?.
Value chain_assoc_get(Value key, Value chain, Value dflt);

// ~a ~s ~f ~$ ~~ with an optional one-digit precision; problems are
// reported and formatting goes on.
std::string vd_format(std::string_view format, std::span<const Value> args);
std::string format_argument(Value v, unsigned precision, bool escape);

// The pieces of the text between the separators (one more than there are
// separators; empty pieces included).
std::vector<std::string> split(std::string_view text, char separator);

// Every byte but ASCII letters, digits and - . / : _ as %xx.
std::string percent_encode(std::string_view text);
// NoteEvent gives note-event.
std::string camel_case_to_lisp_identifier(std::string_view text);

// A child process run to its end.
struct ChildRun {
    int start_error = 0; // the errno when the program could not be started
    int status = 0;      // the wait status otherwise
    std::string out;
    std::string err;
};
// Runs the program (searched along PATH when it has no "/") with an
// argument vector, never through a shell; standard input is empty and both
// output streams are drained together.
ChildRun run_child(const std::string& program, const std::vector<std::string>& args);

void define_primitives();

} // namespace kestrun::general
