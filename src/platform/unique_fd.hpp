#pragma once

#include <unistd.h>

#include <utility>

namespace ondrel::platform {

// A file descriptor closed when its owner goes.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : descriptor(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : descriptor(std::exchange(other.descriptor, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) {
            reset(std::exchange(other.descriptor, -1));
        }
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { reset(); }

    int get() const { return descriptor; }
    bool valid() const { return descriptor >= 0; }
    // Closes the descriptor held (a failure to close is not reported) and holds `fd`.
    void reset(int fd = -1) {
        if (descriptor >= 0) {
            ::close(descriptor);
        }
        descriptor = fd;
    }

private:
    int descriptor = -1;
};

} // namespace ondrel::platform
