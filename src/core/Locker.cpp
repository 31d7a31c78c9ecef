#include "core/Locker.h"

tTcStatus cTcLocker::Lock()
{
    mutex.lock();
    locked.store(true, std::memory_order_relaxed);
    return 0;
}

tTcStatus cTcLocker::Unlock()
{
    locked.store(false, std::memory_order_relaxed);
    mutex.unlock();
    return 0;
}

bool cTcLocker::TryLock()
{
    if (!mutex.try_lock())
        return false;
    locked.store(true, std::memory_order_relaxed);
    return true;
}
