#pragma once

#include <exception>

namespace ondrel::ports {

// The error of work whose caller withdrew it (a stop request on the caller's stop token)
// before it could give an answer. It is never shown to the user.
class CancellationError : public std::exception {
public:
    const char* what() const noexcept override { return "The operation was cancelled."; }
};

} // namespace ondrel::ports
