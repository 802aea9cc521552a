#pragma once
// The search path for input files asked for by name (included files, init
// files, font files, vd:find-file): a per-thread list of directories, the
// empty entry standing for the working directory.

#include <string>
#include <string_view>
#include <vector>

namespace kestrun::file_path {

void append_search_dir(std::string_view dir);
void prepend_search_dir(std::string_view dir);
// Puts the data tree's folders first and the working directory last; only
// the first call in a thread does anything.
void setup(std::string_view data_dir);
// The path of the first existing file (not a directory) for the name, or
// empty. "-" stands for standard input and is answered as it is.
std::string find(std::string_view name);
// find, trying the name with each extension in turn ("" for none).
std::string find_with_extensions(std::string_view name, const std::vector<std::string>& extensions);
// The entries joined with ":".
std::string to_string();

// A copy of the entries.
std::vector<std::string> entries();

} // namespace kestrun::file_path
