// Recursive lock. Also usable with std::lock_guard / std::unique_lock.
#pragma once

#include <atomic>
#include <mutex>

#include "core/Base.h"

class cTcLocker : public pTcBase {
public:
    cTcLocker() = default;

    tTcStatus Lock();
    tTcStatus Unlock();
    bool TryLock();

    // A hint for assertions only: it follows the innermost Lock/Unlock, so it
    // reads false after a nested Unlock although the lock is still held.
    bool IsLocked() const { return locked.load(std::memory_order_relaxed); }

    // BasicLockable, for the standard guards.
    void lock() { Lock(); }
    void unlock() { Unlock(); }
    bool try_lock() { return TryLock(); }

private:
    std::recursive_mutex mutex;
    std::atomic<bool> locked{false};
};

using cTcLockGuard = std::lock_guard<cTcLocker>;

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
