#pragma once
// Program options: the engine's named settings (-d on the command line, or
// set from Scheme), one table per thread keyed by symbol, with the flags
// that hot code reads instead of the table, and the facts the command-line
// driver records for the Scheme layer.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "scheme/value.hpp"

namespace kestrun::program_option {

using kestrun_scheme::value::Value;

// Mirrors of the boolean options read by hot code.
extern thread_local bool DEBUG_SKYLINES;
extern thread_local bool RELATIVE_INCLUDES;
extern thread_local bool DO_INTERNAL_TYPE_CHECKING;
extern thread_local bool MUSIC_STRINGS_TO_PATHS;
extern thread_local bool PARSE_PROTECT;
extern thread_local bool STRICT_INFINITY_CHECKING;
extern thread_local bool DEBUG_PROPERTY_CALLBACKS;
extern thread_local bool PROFILE_PROPERTY_ACCESSES;
extern thread_local bool PARSED_OBJECTS_SHOULD_BE_DEAD;
extern thread_local bool DEBUG_PAGE_BREAKING_SCORING;

// The value of an option; #f for an unknown one. An accumulative option
// gives its values in the order they were appended.
Value get_program_option(Value symbol);
Value get_program_option(std::string_view name);

enum class Check { accepted, rejected, error };
// Checks a value against the option's declared type; a rejection has warned.
Check check_option_value(Value symbol, Value value);
// Stores a value without a type check, keeping the mirror flags in step.
void internal_set_option(Value symbol, Value value);

// Facts recorded by the command-line driver and the boot.
void set_command_line_options(std::vector<std::pair<std::string, std::string>> options);
const std::vector<std::pair<std::string, std::string>>& command_line_options();
void set_command_line_code(std::string code);
const std::string& command_line_code();
void set_verbose(bool on);
void set_data_dir(std::string dir);
const std::string& data_dir();

void define_primitives();

} // namespace kestrun::program_option
