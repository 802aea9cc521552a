#pragma once
// The numeric primitives of the core module.

namespace kestrun_scheme::prims::numeric {

// Binds the numeric primitives in the core module (once per interpreter).
void register_primitives();

} // namespace kestrun_scheme::prims::numeric
