#include "core/LockOrder.h"

#ifdef TESSRA_LOCK_ORDER_CHECK

#include <cstdio>
#include <cstdlib>

namespace {

struct sHeld {
    const void* lock;
    sTcLockRank rank;
    uint32_t depth; // recursive acquisitions
};

// Plain arrays without a destructor: locks are still taken while the
// library's statics are torn down at unload, after thread-local objects with
// destructors would be gone.
constexpr uint32_t kMostHeld = 32;
thread_local sHeld held[kMostHeld];
thread_local uint32_t heldCount = 0;

sHeld* Find(const void* lock)
{
    for (uint32_t i = 0; i < heldCount; ++i)
        if (held[i].lock == lock)
            return &held[i];
    return nullptr;
}

[[noreturn]] void Violation(const sTcLockRank& taking, const sTcLockRank& holding)
{
    std::fprintf(stderr,
                 "Tessra lock order broken: taking \"%s\" (level %u) while holding \"%s\" "
                 "(level %u)\n",
                 taking.name, static_cast<unsigned>(taking.level), holding.name,
                 static_cast<unsigned>(holding.level));
    std::fflush(stderr);
    std::abort();
}

} // namespace

void TcLockOrderCheck(const void* lock, const sTcLockRank& rank, bool recursive)
{
    if (sHeld* entry = Find(lock)) {
        if (!recursive)
            Violation(rank, entry->rank); // it would wait for itself
        return;
    }
    for (uint32_t i = 0; i < heldCount; ++i)
        if (held[i].rank.level >= rank.level)
            Violation(rank, held[i].rank);
}

void TcLockOrderTaken(const void* lock, const sTcLockRank& rank)
{
    if (sHeld* entry = Find(lock)) {
        ++entry->depth;
        return;
    }
    if (heldCount == kMostHeld) {
        std::fprintf(stderr, "Tessra lock order: more than %u locks held by one thread\n",
                     kMostHeld);
        std::abort();
    }
    held[heldCount++] = {lock, rank, 1};
}

void TcLockOrderReleased(const void* lock)
{
    sHeld* entry = Find(lock);
    if (!entry || --entry->depth > 0)
        return;
    *entry = held[--heldCount]; // the order of holding does not matter
}

#endif
