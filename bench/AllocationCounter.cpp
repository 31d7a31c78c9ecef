/*
 * Wraps the C library's heap functions and passes each call on to its __libc_ counterpart. The
 * total is never reset, so a stretch is measured as the difference of two readings.
 */
#include "AllocationCounter.h"

#include <atomic>
#include <cstddef>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* old, size_t size);
void __libc_free(void* block);
}

namespace {
// Constant-initialised: in use before any constructor runs.
std::atomic<bool> counting{false};
std::atomic<uint64_t> allocations{0};

void Count()
{
    if (counting.load(std::memory_order_relaxed))
        allocations.fetch_add(1, std::memory_order_relaxed);
}
} // namespace

void TcCountAllocations(bool on)
{
    counting.store(on, std::memory_order_relaxed);
}

uint64_t TcAllocationCount()
{
    return allocations.load(std::memory_order_relaxed);
}

extern "C" {
void* malloc(size_t size)
{
    Count();
    return __libc_malloc(size);
}

void* calloc(size_t count, size_t size)
{
    Count();
    return __libc_calloc(count, size);
}

void* realloc(void* old, size_t size)
{
    Count();
    return __libc_realloc(old, size);
}

void free(void* block)
{
    // Not counted: the figure is of requests for memory, not of live blocks.
    __libc_free(block);
}
}
