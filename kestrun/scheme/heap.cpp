#include "scheme/heap.hpp"

#include <cstdio>
#include <cstdlib>
#include <vector>

#ifdef KESTRUN_USE_MIMALLOC
#include <mimalloc.h>
#endif

namespace kestrun_scheme::heap {

thread_local Bump BUMP;

namespace {

struct Chunks {
    std::vector<void*> chunks;
    std::vector<std::pair<void (*)(void*), void*>> cleanups;
    std::uint64_t allocated = 0;
    ~Chunks() {
        for (auto it = cleanups.rbegin(); it != cleanups.rend(); ++it) it->first(it->second);
        cleanups.clear();
        for (void* c : chunks) {
#ifdef KESTRUN_USE_MIMALLOC
            mi_free(c);
#else
            std::free(c);
#endif
        }
        BUMP = Bump{};
    }
};

Chunks& chunks() {
    thread_local Chunks c;
    return c;
}

[[noreturn]] void fatal(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

} // namespace

void* refill(std::size_t n) {
    if (n >= 0x7FFFFFFFFFFFFFF9ULL) fatal("heap layout");
    std::size_t size = n > CHUNK_SIZE ? n : CHUNK_SIZE;
#ifdef KESTRUN_USE_MIMALLOC
    void* chunk = mi_malloc_aligned(size, 8);
#else
    void* chunk = std::malloc(size);
#endif
    if (chunk == nullptr) fatal("out of memory");
    Chunks& c = chunks();
    c.chunks.push_back(chunk);
    c.allocated += size;
    if (n < CHUNK_SIZE) {
        BUMP.cursor = static_cast<std::byte*>(chunk) + n;
        BUMP.limit = static_cast<std::byte*>(chunk) + size;
    }
    return chunk;
}

std::uint64_t allocated_bytes() { return chunks().allocated; }

void at_thread_exit(void (*fn)(void*), void* arg) { chunks().cleanups.emplace_back(fn, arg); }

} // namespace kestrun_scheme::heap
