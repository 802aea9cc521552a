#pragma once
// A guard for the host stack: code that recurses on the shape of its input
// (reading, compiling, evaluating, printing) asks it before going deeper.

namespace kestrun_scheme::stack {

// True when the calling thread has less than its safety margin left
// (a sixteenth of its stack, between 1 MiB and 64 MiB).
bool host_stack_low();

} // namespace kestrun_scheme::stack
