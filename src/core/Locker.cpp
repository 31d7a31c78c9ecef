/*
 * Takes and gives back both kinds of lock while keeping the lock-order record in step: the order
 * is checked before a blocking acquisition, recorded once the mutex is held, and cleared before it
 * is released.
 */
#include "core/Locker.h"

void cTcLocker::Lock()
{
    TcLockOrderCheck(this, rank, rank.reentrant);
    mutex.lock();
    TcLockOrderTaken(this, rank);
    locked.store(true, std::memory_order_relaxed);
}

void cTcLocker::Unlock()
{
    // Cleared while the mutex is still held, since a store after the release could overwrite the
    // true of the next owner.
    locked.store(false, std::memory_order_relaxed);
    TcLockOrderReleased(this);
    mutex.unlock();
}

bool cTcLocker::TryLock()
{
    // A lock only tried never waits, whatever the order.
    if (!mutex.try_lock())
        return false;
    TcLockOrderTaken(this, rank);
    locked.store(true, std::memory_order_relaxed);
    return true;
}

void cTcMutex::lock()
{
    TcLockOrderCheck(this, rank, false);
    mutex.lock();
    TcLockOrderTaken(this, rank);
}

void cTcMutex::unlock()
{
    TcLockOrderReleased(this);
    mutex.unlock();
}

bool cTcMutex::try_lock()
{
    if (!mutex.try_lock())
        return false;
    TcLockOrderTaken(this, rank);
    return true;
}
