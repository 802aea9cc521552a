#include "scheme/stack.hpp"

#include <pthread.h>

#include <cstddef>
#include <cstdint>

namespace kestrun_scheme::stack {

namespace {

std::uintptr_t compute_limit() {
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0) return 0;
    void* base = nullptr;
    std::size_t size = 0;
    pthread_attr_getstack(&attr, &base, &size);
    pthread_attr_destroy(&attr);
    std::size_t margin = size / 16;
    if (margin < (std::size_t{1} << 20)) margin = std::size_t{1} << 20;
    if (margin > (std::size_t{64} << 20)) margin = std::size_t{64} << 20;
    return reinterpret_cast<std::uintptr_t>(base) + margin;
}

} // namespace

thread_local std::uintptr_t STACK_LIMIT = UINTPTR_MAX;

bool host_stack_low_slow() {
    thread_local bool known = false;
    if (!known) {
        known = true;
        STACK_LIMIT = compute_limit();
    }
    char probe = 0;
    return reinterpret_cast<std::uintptr_t>(&probe) < STACK_LIMIT;
}

} // namespace kestrun_scheme::stack
