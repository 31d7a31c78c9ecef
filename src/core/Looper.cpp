/*
 * Runs a start, wait, handle and stop cycle on one thread, which other threads reach through a
 * flag and a wake event.
 */
#include "core/Looper.h"

tTcStatus pTcLooper::Stop()
{
    // The flag goes first: a loop woken by the event must already find it set, or it would wait
    // again.
    stopRequested = true;
    wakeEvent.Set(0);
    return tTcStatus::Success;
}

void pTcLooper::Kick()
{
    wakeEvent.Set(0);
}

tTcStatus pTcLooper::Run()
{
    tTcStatus code = OnStart();
    while (code.Ok()) {
        tTcStatus waited = wakeEvent.Wait(timeout);
        // Reset comes before the flag test and OnWake, so a Kick or Stop arriving later leaves the
        // event set for the next wait.
        wakeEvent.Reset();
        if ((waited.Failed() && waited != tTcStatus::Timeout) || stopRequested) {
            code = waited == tTcStatus::Timeout ? tTcStatus::Success : waited;
            break;
        }
        {
            cTcLockGuard guard(lock);
            busy = true;
        }
        code = OnWake(waited);
        {
            cTcLockGuard guard(lock);
            busy = false;
        }
    }
    return OnStop(code);
}
