#pragma once
// A guard for the host stack: code that recurses on the shape of its input
// (reading, compiling, evaluating, printing) asks it before going deeper.

#include <cstdint>

namespace kestrun_scheme::stack {

// The lowest address the thread's stack may reach before the margin; the
// largest address until the thread first asks (so that it asks the slow way).
extern thread_local std::uintptr_t STACK_LIMIT;

// Works out the limit of the calling thread and answers host_stack_low.
bool host_stack_low_slow();

// True when the calling thread has less than its safety margin left
// (a sixteenth of its stack, between 1 MiB and 64 MiB).
inline bool host_stack_low() {
    char probe = 0;
    if (reinterpret_cast<std::uintptr_t>(&probe) >= STACK_LIMIT) return false;
    return host_stack_low_slow();
}

} // namespace kestrun_scheme::stack
