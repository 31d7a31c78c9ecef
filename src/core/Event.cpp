#include "core/Event.h"

#include <chrono>

void cTcEvent::Set(uint32_t newValue)
{
    // Notified under the lock: a waiter that wakes may destroy the event at
    // once, so Set must be done with it by the time the lock is free.
    cTcGuard guard(mutex);
    value = newValue;
    signalled = true;
    changed.notify_all();
}

void cTcEvent::Reset()
{
    cTcGuard guard(mutex);
    signalled = false;
}

uint32_t cTcEvent::Value() const
{
    cTcGuard guard(mutex);
    return value;
}

tTcStatus cTcEvent::Wait(uint32_t timeout, uint32_t* valueOut)
{
    cTcWaitGuard guard(mutex);
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout);
    while (!signalled) {
        if (timeout == 0)
            changed.wait(guard);
        else if (changed.wait_until(guard, until) == std::cv_status::timeout && !signalled)
            return tTcStatus::Timeout;
    }
    if (valueOut)
        *valueOut = value;
    return tTcStatus::Success;
}
