// The library's locks. cTcLocker is recursive, cTcMutex is not; both carry
// a rank (core/LockOrder.h) that debug and sanitizer builds check on every
// acquisition. Both are usable with the standard guards and with
// std::condition_variable_any.
#pragma once

#include <atomic>
#include <mutex>

#include "core/Base.h"
#include "core/LockOrder.h"
#include "core/ThreadSafety.h"

class TC_CAPABILITY("mutex") cTcLocker : public pTcBase {
public:
    explicit cTcLocker(sTcLockRank lockRank) : rank(lockRank) {}

    void Lock() TC_ACQUIRE();
    void Unlock() TC_RELEASE();
    bool TryLock() TC_TRY_ACQUIRE(true);

    // A hint for assertions only: it follows the innermost Lock/Unlock, so it
    // reads false after a nested Unlock although the lock is still held.
    bool IsLocked() const { return locked.load(std::memory_order_relaxed); }
    const sTcLockRank& Rank() const { return rank; }

    // BasicLockable, for the standard guards and condition variables.
    void lock() TC_ACQUIRE() { Lock(); }
    void unlock() TC_RELEASE() { Unlock(); }
    bool try_lock() TC_TRY_ACQUIRE(true) { return TryLock(); }

private:
    const sTcLockRank rank;
    std::recursive_mutex mutex;
    std::atomic<bool> locked{false};
};

// A lock that is never taken twice by one thread.
class TC_CAPABILITY("mutex") cTcMutex {
public:
    explicit cTcMutex(sTcLockRank lockRank) : rank(lockRank) {}
    cTcMutex(const cTcMutex&) = delete;
    cTcMutex& operator=(const cTcMutex&) = delete;

    void lock() TC_ACQUIRE();
    void unlock() TC_RELEASE();
    bool try_lock() TC_TRY_ACQUIRE(true);

private:
    const sTcLockRank rank;
    std::mutex mutex;
};

// Holds a lock for its scope, as std::lock_guard does, in a way the
// thread-safety analysis follows.
template <class Lock>
class TC_SCOPED_CAPABILITY cTcGuard {
public:
    explicit cTcGuard(Lock& held) TC_ACQUIRE(held) : lock(held) { lock.lock(); }
    ~cTcGuard() TC_RELEASE() { lock.unlock(); }
    cTcGuard(const cTcGuard&) = delete;
    cTcGuard& operator=(const cTcGuard&) = delete;

private:
    Lock& lock;
};

using cTcLockGuard = cTcGuard<cTcLocker>;

// A guard that a condition variable (std::condition_variable_any) may
// release while it waits; the analysis sees the lock held throughout, which
// is true whenever the guard's owner runs.
template <class Lock>
class TC_SCOPED_CAPABILITY cTcWaitGuard {
public:
    explicit cTcWaitGuard(Lock& held) TC_ACQUIRE(held) : lock_(held) { lock_.lock(); }
    ~cTcWaitGuard() TC_RELEASE() { lock_.unlock(); }
    cTcWaitGuard(const cTcWaitGuard&) = delete;
    cTcWaitGuard& operator=(const cTcWaitGuard&) = delete;

    // For the condition variable only.
    void lock() TC_NO_THREAD_SAFETY_ANALYSIS { lock_.lock(); }
    void unlock() TC_NO_THREAD_SAFETY_ANALYSIS { lock_.unlock(); }

private:
    Lock& lock_;
};

// Runs the function with the lock released, then takes it again. The caller
// must hold the lock exactly once.
template <class F>
auto TcUnlocked(cTcLocker& locker, F&& function) TC_NO_THREAD_SAFETY_ANALYSIS
{
    struct Relock {
        cTcLocker& locker;
        ~Relock() { locker.Lock(); }
    } relock{locker};
    locker.Unlock();
    return function();
}
