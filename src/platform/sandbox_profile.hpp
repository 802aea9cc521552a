#pragma once

#include <cstddef>
#include <exception>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace ondrel::platform {

// A profile the sandbox runner cannot enforce, with the reason in a sentence.
class SandboxProfileError : public std::exception {
public:
    explicit SandboxProfileError(std::string message) : message(std::move(message)) {}
    const char* what() const noexcept override { return message.c_str(); }
    std::string message;
};

// Reading files of some extensions anywhere below a folder.
struct SandboxFilePattern {
    std::string folder;
    std::vector<std::string> extensions;

    bool operator==(const SandboxFilePattern&) const = default;
};

// What a sandbox profile grants, with its parameters filled in. Everything else is denied:
// the network, every other file, the user's home.
struct SandboxGrants {
    std::vector<std::string> readable;         // files and folders bound read-only
    std::vector<std::string> writable;         // folders bound writable
    std::vector<SandboxFilePattern> patterns;  // files matching a pattern, bound read-only

    bool operator==(const SandboxGrants&) const = default;
};

// Reads the part of the sandbox profile language that our profiles are written in:
// "(version 1)", "(deny default)" and "(allow OPERATION... FILTER...)" rules whose operations
// are file-read*, file-read-data, file-read-metadata, file-write*, process-exec and
// process-fork, and whose filters are (literal PATH), (subpath PATH) and the include rule
// (regex #"^FOLDER/.*\.(EXT|...)$"); a PATH is a string or (param "NAME"). Anything else is
// refused with SandboxProfileError rather than enforced loosely.
SandboxGrants readSandboxProfile(std::string_view text,
                                 const std::map<std::string, std::string>& parameters);

// The regular files below a pattern's folder whose names end in one of its extensions,
// without following links; the walk stops after `entryLimit` entries.
std::vector<std::string> sandboxPatternFiles(const SandboxFilePattern& pattern,
                                             std::size_t entryLimit = 20000);

// The bubblewrap options that confine `program` to the grants (and `patternFiles`): every
// namespace new (no network), a new session, no capabilities, the given environment only, a
// read-only root with /proc and /dev, the readable paths bound read-only and the writable
// ones writable (parents before children), starting in `directory`. The program and its
// arguments follow a final "--".
std::vector<std::string> bubblewrapArguments(const SandboxGrants& grants,
                                             const std::vector<std::string>& patternFiles,
                                             const std::vector<std::string>& environment,
                                             const std::string& directory,
                                             const std::string& program,
                                             const std::vector<std::string>& arguments);

} // namespace ondrel::platform
