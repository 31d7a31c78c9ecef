#include "core/Event.h"

#include <chrono>

tTcStatus cTcEvent::Set(uint32_t newValue)
{
    // Notified under the lock: a waiter that wakes may destroy the event at
    // once, so Set must be done with it by the time the lock is free.
    std::lock_guard guard(mutex);
    value = newValue;
    signalled = true;
    changed.notify_all();
    return 0;
}

tTcStatus cTcEvent::Reset()
{
    std::lock_guard guard(mutex);
    signalled = false;
    return 0;
}

uint32_t cTcEvent::Value() const
{
    std::lock_guard guard(mutex);
    return value;
}

tTcStatus cTcEvent::Wait(uint32_t timeout, uint32_t* valueOut)
{
    std::unique_lock guard(mutex);
    if (timeout == 0) {
        changed.wait(guard, [this] { return signalled; });
    } else if (!changed.wait_for(guard, std::chrono::milliseconds(timeout),
                                 [this] { return signalled; })) {
        return TcErrTimeout;
    }
    if (valueOut)
        *valueOut = value;
    return 0;
}
