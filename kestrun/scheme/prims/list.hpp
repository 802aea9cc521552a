#pragma once
// Pair, list and vector primitives.

namespace kestrun_scheme::prims::list {

void register_primitives();

} // namespace kestrun_scheme::prims::list
