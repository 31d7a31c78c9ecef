// One operating-system thread per object. Run() is the body; owners Stop()
// and Wait() before destroying the object.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <pthread.h>
#include <string>

#include "core/Base.h"
#include "core/Event.h"

class pTcThread : public pTcBase {
public:
    // The owner has joined by now. A thread still started here is reported
    // and aborts the process in checked builds; other builds join it late.
    ~pTcThread() override;

    // AlreadyExists while a started thread still runs.
    virtual tTcStatus Start();
    // NotSupported here; every thread kind overrides it.
    virtual tTcStatus Stop();
    // Success when the thread has ended (or never started), Timeout when it
    // has not within the time (ms, 0 = without limit).
    virtual tTcStatus Wait(uint32_t timeout);
    // Teardown: Stop, then Wait without limit. Neither answer leaves the
    // owner anything to do, so there is none.
    void StopAndWait();

    bool IsRunning();
    // Level 0 (idle) .. 6 (time-critical); see Thread.cpp for the mapping.
    // The calling thread applies it to itself.
    tTcStatus SetPriority(int level);
    void SetName(const char* name);
    const char* Name() const { return name; }
    // The exit code: Run()'s result once the thread has finished.
    tTcStatus ExitCode() const { return exitCode.load(); }
    // True when called on this object's own thread.
    bool IsCurrentThread() const;

    // The library thread object running the calling thread, or nullptr.
    static pTcThread* Current();

protected:
    pTcThread() = default;
    virtual tTcStatus Run() = 0;

    // Wait for the body to return; the caller holds joinMutex.
    void JoinLocked();

    std::atomic<bool> stopRequested{false};
    std::atomic<bool> finished{false};

private:
    static void* Body(void* self);

    const char* name = "";
    cTcMutex joinMutex{
        {"thread join", eTcLockLevel::ThreadJoin}}; // serialises Start, Wait and the join
    std::atomic<bool> started{false};
    pthread_t handle{};
    cTcEvent ended;
    std::atomic<tTcStatus> exitCode{tTcStatus::Success};
};

// Priority levels of the library's threads.
enum : int {
    TcPriorityIdle = 0,
    TcPriorityLowest = 1,
    TcPriorityBelowNormal = 2,
    TcPriorityNormal = 3,
    TcPriorityAboveNormal = 4,
    TcPriorityHighest = 5,
    TcPriorityTimeCritical = 6,
};
