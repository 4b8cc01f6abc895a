// The counting allocator: the C library's malloc family and the global operator new replaced by
// versions that note the request and hand it to glibc's own allocator (__libc_malloc and its
// kin), so nothing changes about where memory comes from. Nothing here allocates itself.
#include "alloc_count.h"

#include <cerrno>
#include <cstdlib>
#include <new>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* block);
}

namespace heapcount {
namespace {

bool g_counting = false;
int g_platformDepth = 0;
RunCounts g_counts;

void Note(size_t size) {
    if (!g_counting) return;
    Counts& side = g_platformDepth > 0 ? g_counts.platform : g_counts.tool;
    ++side.calls;
    side.bytes += size;
}

}  // namespace

void BeginRun() {
    g_counts = RunCounts();
    g_counting = true;
}

RunCounts EndRun() {
    g_counting = false;
    return g_counts;
}

int& PlatformDepth() { return g_platformDepth; }

}  // namespace heapcount

extern "C" {

void* malloc(size_t size) {
    heapcount::Note(size);
    return __libc_malloc(size);
}

void* calloc(size_t count, size_t size) {
    heapcount::Note(count * size);
    return __libc_calloc(count, size);
}

// A realloc is counted whenever it asks for memory: whether glibc can grow the block in place is
// its affair, the program asked the heap all the same.
void* realloc(void* block, size_t size) {
    if (size != 0) heapcount::Note(size);
    return __libc_realloc(block, size);
}

void free(void* block) { __libc_free(block); }

void* memalign(size_t alignment, size_t size) {
    heapcount::Note(size);
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size) {
    heapcount::Note(size);
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** out, size_t alignment, size_t size) {
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return EINVAL;
    heapcount::Note(size);
    void* block = __libc_memalign(alignment, size);
    if (block == nullptr) return ENOMEM;
    *out = block;
    return 0;
}

void* valloc(size_t size) {
    heapcount::Note(size);
    return __libc_memalign(4096, size);
}

}  // extern "C"

// operator new is counted here and not again in malloc: it goes to glibc directly.
namespace {
void* NewBlock(size_t size) {
    heapcount::Note(size);
    void* block = __libc_malloc(size != 0 ? size : 1);
    if (block == nullptr) throw std::bad_alloc();
    return block;
}
}  // namespace

void* operator new(size_t size) { return NewBlock(size); }
void* operator new[](size_t size) { return NewBlock(size); }
void operator delete(void* block) noexcept { __libc_free(block); }
void operator delete[](void* block) noexcept { __libc_free(block); }
void operator delete(void* block, size_t) noexcept { __libc_free(block); }
void operator delete[](void* block, size_t) noexcept { __libc_free(block); }
