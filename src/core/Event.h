// Manual-reset event that carries a 32-bit value: once set it stays set for
// every later waiter until Reset. Any thread may Set or Reset it.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "core/Base.h"
#include "core/Locker.h"

class cTcEvent : public pTcBase {
public:
    cTcEvent() = default;

    void Set(uint32_t value = 0);
    void Reset();
    uint32_t Value() const;

    // Success and the stored value once set; Timeout when the timeout (ms, 0 = without
    // limit) passes first.
    tTcStatus Wait(uint32_t timeout, uint32_t* value = nullptr);
    // Waits without limit like Wait(0), but first watches the event for up
    // to `spin` without sleeping: a Set that comes within it wakes nobody,
    // which on an idle core saves the sleep and the wake-up. The watch
    // offers the core to other ready threads as it goes. Returns true when
    // the spin saw it set.
    bool WaitSpinning(std::chrono::nanoseconds spin, uint32_t* value = nullptr);

private:
    // Takes the mutex without sleeping on it when it can: Set holds it only
    // for instants after a spinning waiter may already have seen the event set.
    void LockSoon() TC_ACQUIRE(mutex);

    mutable cTcMutex mutex{{"event", eTcLockLevel::Event}};
    std::condition_variable_any changed;
    bool signalled TC_GUARDED_BY(mutex) = false;
    // signalled, for spinning waiters only; written under the mutex.
    std::atomic<bool> seen{false};
    uint32_t value TC_GUARDED_BY(mutex) = 0;
};
