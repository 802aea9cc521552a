#pragma once
// The run options that the command-line driver publishes to the rest of
// the engraver, one slot each per thread.

#include <string>
#include <string_view>
#include <vector>

#include "scheme/value.hpp"

namespace kestrun::global {

// The back end that writes PDF directly; the driver selects it for a plain
// PDF run and the backend option always allows it.
inline constexpr std::string_view PDF_BACKEND = "pdf";

struct RunOptions {
    std::vector<std::string> header_dump_fields;
    std::string init_file;
    std::vector<std::string> output_formats;
    std::string output_name;
};

// Replaces the four slots.
void install(RunOptions options);

const std::vector<std::string>& dump_header_fields();
const std::string& init_file_name();
const std::vector<std::string>& output_formats();
const std::string& output_name();

// The argument vector and input files of a run started for a snapshot;
// released when the thread ends.
struct Snapshot {
    std::vector<std::string> args;
    std::vector<kestrun_scheme::value::Value> files;
};
void keep_snapshot(Snapshot snapshot);
const Snapshot* snapshot();

} // namespace kestrun::global
