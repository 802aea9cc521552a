#pragma once
// The engraver's command-line driver: options, environment, data tree,
// boot, and the hand-over of the input files to the Scheme layer.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engraver/getopt_long.hpp"
#include "scheme/value.hpp"

namespace kestrun::cli {

// The option table, in the order the help lists it.
std::span<const getopt_long::LongOption> option_table();

// The whole run on the interpreter thread; args[0] is the program name.
// Answers the process exit status.
std::uint8_t run(const std::vector<std::string>& args);

// The usage text of --help and vd:usage.
std::string usage_text();
std::string version_banner();

// The exit status for the pending error: a quit gives its own status
// (without a message), any other error is reported and gives 1.
std::uint8_t status_from_pending_error();

// vd:usage.
void define_primitives();

} // namespace kestrun::cli
