// The library's locks. cTcLocker is recursive, cTcMutex is not; both carry
// a rank (core/LockOrder.h) that debug and sanitizer builds check on every
// acquisition. Both are usable with the standard guards and with
// std::condition_variable_any.
#pragma once

#include <atomic>
#include <mutex>

#include "core/Base.h"
#include "core/LockOrder.h"

class cTcLocker : public pTcBase {
public:
    explicit cTcLocker(const sTcLockRank& lockRank) : rank(lockRank) {}

    tTcStatus Lock();
    tTcStatus Unlock();
    bool TryLock();

    // A hint for assertions only: it follows the innermost Lock/Unlock, so it
    // reads false after a nested Unlock although the lock is still held.
    bool IsLocked() const { return locked.load(std::memory_order_relaxed); }
    const sTcLockRank& Rank() const { return rank; }

    // BasicLockable, for the standard guards.
    void lock() { Lock(); }
    void unlock() { Unlock(); }
    bool try_lock() { return TryLock(); }

private:
    const sTcLockRank rank;
    std::recursive_mutex mutex;
    std::atomic<bool> locked{false};
};

using cTcLockGuard = std::lock_guard<cTcLocker>;

// A lock that is never taken twice by one thread.
class cTcMutex {
public:
    explicit cTcMutex(const sTcLockRank& lockRank) : rank(lockRank) {}
    cTcMutex(const cTcMutex&) = delete;
    cTcMutex& operator=(const cTcMutex&) = delete;

    void lock();
    void unlock();
    bool try_lock();

private:
    const sTcLockRank rank;
    std::mutex mutex;
};

// Runs the function with the lock released, then takes it again. The caller
// must hold the lock exactly once.
template <class F>
auto TcUnlocked(cTcLocker& locker, F&& function)
{
    struct Relock {
        cTcLocker& locker;
        ~Relock() { locker.Lock(); }
    } relock{locker};
    locker.Unlock();
    return function();
}
