#pragma once
// The iterator constructors that music names through its "iterator-ctor"
// property: Scheme primitives of no arguments, each giving a fresh iterator
// of its kind.

namespace kestrun::iterators::constructors {

void register_primitives();

} // namespace kestrun::iterators::constructors
