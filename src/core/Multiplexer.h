// A thread that waits on up to 63 signalers at once and hands each wake-up
// to OnWake. When several signalers are ready, the one attached first wins;
// the others are seen on the next wait.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <poll.h>
#include <vector>

#include "core/Locker.h"
#include "core/Signaler.h"
#include "core/Thread.h"

class pTcMultiplexer : public pTcThread {
public:
    static constexpr size_t kMaxSignalers = 63;

    // Any thread, also while the loop waits; the change takes effect at the
    // next wait. A signaler may be destroyed once detached, from the loop's
    // own thread or after the loop has stopped.
    tTcStatus Attach(pTcSignaler& signaler);
    tTcStatus Detach(pTcSignaler& signaler);

    // Milliseconds per wait, 0 = without limit.
    virtual void SetTimeout(uint32_t milliseconds) { timeout = milliseconds; }
    virtual uint32_t Timeout() const { return timeout; }

protected:
    pTcMultiplexer();

    tTcStatus Run() override;

    virtual tTcStatus OnStart() { return tTcStatus::Success; }
    virtual tTcStatus OnStop(tTcStatus code) { return code; }
    // code Success: signaler id and kind woke the wait; Timeout: the timeout passed;
    // SystemFailure: the wait failed. A failure ends the loop.
    virtual tTcStatus OnWake(tTcStatus code, int32_t id, eTcSignalerKind kind);

    // The signaler whose wake-up is being dispatched (several may share an
    // id); only valid on the loop's thread, inside OnWake.
    pTcSignaler* CurrentSignaler() const { return current; }

    // Guards the wait set and the stop request, and the state of the
    // worker or drone built on it.
    cTcLocker lock{{"thread loop", eTcLockLevel::ThreadLoop}};

private:
    struct Wake {
        tTcStatus code;
        pTcSignaler* signaler;
    };
    void RebuildWaitSet();
    bool IsAttachedLocked(const pTcSignaler& signaler) const;
    Wake WaitOnce();

    std::atomic<uint32_t> timeout{0};
    std::vector<pTcSignaler*> attached; // in attachment order
    bool dirty = false;
    std::array<pollfd, kMaxSignalers> waitFds{};
    std::array<pTcSignaler*, kMaxSignalers> waitSignalers{};
    size_t waitCount = 0;
    pTcSignaler* current = nullptr;
};
