#pragma once

// SHA-256 digests of files and bytes as lower-case hexadecimal text, and file sizes.

#include <cstdint>
#include <filesystem>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

namespace ondrel::engine {

// The digest of a file's contents, read in 1 MiB chunks. Throws std::system_error when the
// file cannot be opened or read, ports::CancellationError when `stop` is requested between
// chunks.
std::string sha256Hex(const std::filesystem::path& file, std::stop_token stop = {});
// The digest of bytes in memory.
std::string sha256Hex(std::span<const std::uint8_t> bytes);
// Each byte of a digest as two lower-case hexadecimal digits.
std::vector<std::string> hexPairs(std::span<const std::uint8_t> digest);
// The size of a file in bytes; 0 when it cannot be read (for instance when it is missing).
std::int64_t fileSize(const std::filesystem::path& file);

} // namespace ondrel::engine
