#include "engraver/global.hpp"

#include <optional>

namespace kestrun::global {

namespace {
thread_local RunOptions RUN_OPTIONS;
thread_local std::optional<Snapshot> SNAPSHOT;
} // namespace

void install(RunOptions options) { RUN_OPTIONS = std::move(options); }

const std::vector<std::string>& dump_header_fields() { return RUN_OPTIONS.header_dump_fields; }
const std::string& init_file_name() { return RUN_OPTIONS.init_file; }
const std::vector<std::string>& output_formats() { return RUN_OPTIONS.output_formats; }
const std::string& output_name() { return RUN_OPTIONS.output_name; }

void keep_snapshot(Snapshot snapshot) { SNAPSHOT = std::move(snapshot); }
const Snapshot* snapshot() { return SNAPSHOT ? &*SNAPSHOT : nullptr; }

} // namespace kestrun::global
