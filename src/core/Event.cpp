#include "core/Event.h"

#include <chrono>
#include <sched.h>

#include "core/Spin.h"

void cTcEvent::Set(uint32_t newValue)
{
    // Notified under the lock: a waiter that wakes may destroy the event at
    // once, so Set must be done with it by the time the lock is free.
    cTcGuard guard(mutex);
    value = newValue;
    signalled = true;
    seen.store(true, std::memory_order_release);
    changed.notify_all(); // no system call when every waiter is still spinning
}

void cTcEvent::Reset()
{
    cTcGuard guard(mutex);
    signalled = false;
    seen.store(false, std::memory_order_relaxed);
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

bool cTcEvent::WaitSpinning(std::chrono::nanoseconds spin, uint32_t* valueOut)
{
    bool caught = false;
    if (spin.count() > 0) {
        auto until = std::chrono::steady_clock::now() + spin;
        for (unsigned round = 1;; ++round) {
            if (seen.load(std::memory_order_acquire)) {
                caught = true;
                break;
            }
            // Every few dozen rounds the clock is read, and every few
            // microseconds the core is offered to any other thread ready on
            // it, which may well be the one this wait is for: a watch must
            // not keep it off the core for long.
            if (round % 32 == 0 && std::chrono::steady_clock::now() >= until)
                break;
            if (round % 128 == 0)
                sched_yield();
            TcCpuRelax();
        }
    }
    if (!caught) {
        Wait(0, valueOut).Ignore();
        return false;
    }
    // Taking the mutex also waits until Set has let go of the event, which
    // its caller may then destroy.
    LockSoon();
    if (valueOut)
        *valueOut = value;
    mutex.unlock();
    return true;
}

void cTcEvent::LockSoon() TC_NO_THREAD_SAFETY_ANALYSIS
{
    // Sleeping on the mutex here would cost both sides a system call and
    // this one a wake-up; a holder that was preempted gets the core offered,
    // and after a while the plain wait.
    for (unsigned round = 1; round <= 1024; ++round) {
        if (mutex.try_lock())
            return;
        if (round % 128 == 0)
            sched_yield();
        TcCpuRelax();
    }
    mutex.lock();
}
