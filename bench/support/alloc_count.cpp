// Replaces operator new and interposes malloc for the whole process; both only count and hand the
// work to the C library. The benchmarks read the counts around their measured frames.
#include "alloc_count.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* p, size_t size);
void __libc_free(void* p);
}

namespace {

std::atomic<long> newCount{0};
std::atomic<long> mallocCount{0};
std::atomic<bool> mainKnown{false};
// Thread-local storage of the program itself: reading it never allocates.
thread_local bool isMain = false;

void countMalloc() {
    if (!mainKnown.load(std::memory_order_relaxed)) return;
    if (isMain) mallocCount.fetch_add(1, std::memory_order_relaxed);
}

struct MainThreadMark {
    MainThreadMark() {
        isMain = true;
        mainKnown.store(true);
    }
} mark;

void* counted(std::size_t size) {
    newCount.fetch_add(1, std::memory_order_relaxed);
    return malloc(size ? size : 1);
}

} // namespace

AllocationCounts allocationCounts() {
    return {newCount.load(), mallocCount.load()};
}

extern "C" void* malloc(size_t size) {
    countMalloc();
    return __libc_malloc(size);
}
extern "C" void* calloc(size_t count, size_t size) {
    countMalloc();
    return __libc_calloc(count, size);
}
extern "C" void* realloc(void* p, size_t size) {
    countMalloc();
    return __libc_realloc(p, size);
}

void* operator new(std::size_t size) {
    if (void* p = counted(size)) return p;
    std::abort();
}
void* operator new[](std::size_t size) {
    if (void* p = counted(size)) return p;
    std::abort();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return counted(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return counted(size);
}
void operator delete(void* p) noexcept {
    free(p);
}
void operator delete[](void* p) noexcept {
    free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    free(p);
}
