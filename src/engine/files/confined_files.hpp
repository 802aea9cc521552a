#pragma once

// File operations inside folders whose contents another program may have written (an
// engraver's run folder) or that a user may have rearranged: nothing here follows a
// symbolic link below the trusted base folder, so a planted link cannot make the
// application read or remove anything outside.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace ondrel::engine {

// Whether an item exists at `relative` below `base` (which is trusted), reached without
// following a link; a link as the last component counts as an item.
bool itemExists(const std::filesystem::path& base, const std::filesystem::path& relative);

// Removes the item at `relative` below `base` and everything in it, links removed as links.
// False when it did not exist, a folder on the way is a link, or something could not be
// removed (what could be removed is gone).
bool removeTree(const std::filesystem::path& base, const std::filesystem::path& relative);

// The names in a folder, "." and ".." left out; throws std::system_error.
std::vector<std::string> folderEntryNames(const std::filesystem::path& folder);

// The whole contents of the regular file `name` in `folder`, opened without following a
// link. Throws std::system_error when it cannot be opened or read, is not a regular file or
// is larger than `maxBytes`.
std::vector<std::uint8_t> readRegularFile(const std::filesystem::path& folder, const std::string& name,
                                          std::int64_t maxBytes);

// Writes `bytes` to `file` through a new temporary file in the same folder that then
// replaces it, so that the file is never seen half written; a link at `file` is replaced,
// not followed. Throws std::system_error.
void writeFileAtomically(const std::filesystem::path& file, std::string_view bytes);

} // namespace ondrel::engine
