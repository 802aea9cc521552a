#pragma once
// The interpreter heap: a per-thread bump region fed with 4 MiB chunks.
// Nothing allocated here is released while the thread runs; the chunks and
// the native parts of foreign objects are given back when the thread ends.

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

namespace kestrun_scheme::heap {

inline constexpr std::size_t CHUNK_SIZE = 4194304;

struct Bump {
    std::byte* cursor = nullptr;
    std::byte* limit = nullptr;
};

// The thread's bump region.
extern thread_local Bump BUMP;

// A fresh block of n bytes (n a multiple of 8) when the region cannot hold it.
void* refill(std::size_t n);

// Total size of all chunks the thread obtained.
std::uint64_t allocated_bytes();

inline std::size_t round8(std::size_t n) { return (n + 7) & ~static_cast<std::size_t>(7); }

// n bytes (rounded up to 8) from the thread's region; the caller fills them.
inline void* alloc(std::size_t n) {
    n = round8(n == 0 ? 8 : n);
    Bump& b = BUMP;
    if (b.cursor != nullptr && static_cast<std::size_t>(b.limit - b.cursor) >= n) {
        void* p = b.cursor;
        b.cursor += n;
        return p;
    }
    return refill(n);
}

// n bytes from the thread's region, zero-filled.
inline void* alloc_zeroed(std::size_t n) {
    void* p = alloc(n);
    __builtin_memset(p, 0, round8(n == 0 ? 8 : n));
    return p;
}

// An array of count objects of a trivially destructible type.
template <class T> T* alloc_array(std::size_t count) {
    static_assert(std::is_trivially_destructible_v<T>);
    if (count == 0) return nullptr;
    return static_cast<T*>(alloc(sizeof(T) * count));
}

// Registers a clean-up that runs when the thread ends (before its chunks go).
void at_thread_exit(void (*fn)(void*), void* arg);

// Constructs a T on the heap; its destructor runs when the thread ends.
template <class T, class... Args> T* make(Args&&... args) {
    void* p = alloc(sizeof(T));
    T* t = new (p) T(std::forward<Args>(args)...);
    if constexpr (!std::is_trivially_destructible_v<T>) {
        at_thread_exit([](void* q) { static_cast<T*>(q)->~T(); }, t);
    }
    return t;
}

} // namespace kestrun_scheme::heap
