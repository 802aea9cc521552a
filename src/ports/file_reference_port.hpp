#pragma once

#include "ports/url.hpp"

#include <cstdint>
#include <exception>
#include <span>
#include <vector>

namespace ondrel::ports {

// The failures of a file reference port. They carry no text: callers choose their own wording.
class FileReferenceError : public std::exception {
public:
    enum class Case { cannotMake, cannotResolve };

    explicit FileReferenceError(Case which) : value(which) {}
    static FileReferenceError cannotMake() { return FileReferenceError(Case::cannotMake); }
    static FileReferenceError cannotResolve() { return FileReferenceError(Case::cannotResolve); }

    const char* what() const noexcept override {
        return value == Case::cannotMake ? "No reference can be made to this file."
                                         : "The file reference cannot be resolved.";
    }
    bool operator==(const FileReferenceError& other) const { return value == other.value; }

    Case value;
};

// Persistent references to local files, kept by callers as opaque bytes and resolved later
// (also in a later launch) by the same kind of implementation. A thread-free port.
class FileReferencePort {
public:
    virtual ~FileReferencePort() = default;

    // A reference to a local file. Throws FileReferenceError::cannotMake, and nothing else,
    // when the URL is not a file URL or the platform refuses.
    virtual std::vector<std::uint8_t> makeReference(const URL& url) = 0;
    // The file's current location. Throws FileReferenceError::cannotResolve, and nothing
    // else, when the bytes cannot be resolved.
    virtual URL resolveReference(std::span<const std::uint8_t> reference) = 0;
};

} // namespace ondrel::ports
