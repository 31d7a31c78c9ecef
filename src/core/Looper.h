// A thread that sleeps on one wake event with an optional timeout, and runs
// OnWake each time it is kicked or the timeout passes.
#pragma once

#include <atomic>

#include "core/Event.h"
#include "core/Locker.h"
#include "core/Thread.h"

class pTcLooper : public pTcThread {
public:
    tTcStatus Stop() override;
    // Any thread: wake the loop.
    void Kick();

    // Milliseconds per wait, 0 = without limit.
    void SetTimeout(uint32_t milliseconds) { timeout = milliseconds; }
    bool IsBusy() const { return busy; }

protected:
    pTcLooper() = default;

    tTcStatus Run() override;
    virtual tTcStatus OnStart() { return tTcStatus::Success; }
    virtual tTcStatus OnStop(tTcStatus code) { return code; }
    // code Success (kicked) or Timeout (timeout). A failure ends the loop.
    virtual tTcStatus OnWake(tTcStatus) { return tTcStatus::Success; }

    cTcLocker lock{{"looper", eTcLockLevel::ThreadLoop}};

private:
    cTcEvent wakeEvent;
    std::atomic<uint32_t> timeout{0};
    std::atomic<bool> busy{false};
};
