#pragma once
// The boot sequence: finding the data tree, registering every native
// primitive, and loading the Scheme library into module (vd).

#include <filesystem>
#include <optional>
#include <string>

namespace kestrun::boot {

// KESTRUN_DATADIR when set (and only if it holds scm/vd/vd.scm), else
// share/kestrun beside the program's directory, else the data tree the
// program was built with; none when no candidate holds scm/vd/vd.scm.
std::optional<std::filesystem::path> data_dir();

// The path as text, invalid UTF-8 replaced.
std::string path_text(const std::filesystem::path& p);

// Registers the primitives, binds %kestrun-datadir and points %load-path
// at the library; the library itself is not read. Always succeeds.
bool init_engine(const std::filesystem::path& data_dir);
// init_engine, then loads vd/vd.scm into module (vd); false with the error
// pending when it is missing or fails.
bool init(const std::filesystem::path& data_dir);

} // namespace kestrun::boot
