// Anything a multiplexed thread (Multiplexer.h) can wait on: a signal, a
// periodic timer or a UDP port. Each wraps one file descriptor that poll()
// reports readable.
#pragma once

#include <cstdint>

#include "core/Status.h"

enum eTcSignalerKind : uint32_t {
    TcKindTimer = 0,
    TcKindSignal = 1,
    TcKindPort = 2,
};

class pTcSignaler {
public:
    pTcSignaler(int32_t signalerId, eTcSignalerKind signalerKind)
        : id(signalerId), kind(signalerKind)
    {
    }
    virtual ~pTcSignaler() = default;

    // The descriptor to wait on.
    virtual int Handle() const = 0;
    // Called when a multiplexer accepts or removes the signaler; non-zero refuses.
    virtual tTcStatus OnAttach() { return tTcStatus::Success; }
    virtual tTcStatus OnDetach() { return tTcStatus::Success; }
    // Called by the waiting thread as soon as the wait picked this signaler,
    // before dispatch: it consumes what woke the wait, as an auto-reset kernel
    // object would (a signal's firings, a timer's expiries).
    virtual void OnWaited() {}
    // Called after the wake-up caused by this signaler has been dispatched.
    virtual void OnFired() {}

    int32_t Id() const { return id; }
    void SetId(int32_t newId) { id = newId; }
    eTcSignalerKind Kind() const { return kind; }

private:
    int32_t id;
    eTcSignalerKind kind;
};

// Ids with a fixed meaning.
constexpr int32_t kTcDroneStopId = -1;
constexpr int32_t kTcWorkerMessageId = 0;

// Waits up to timeout ms (0 = without limit) for one signaler and consumes
// its wake-up: Success when it fired, Timeout on timeout, SystemFailure on failure. For owners
// that wait on a single signaler outside a multiplexer.
tTcStatus TcWaitSignaler(pTcSignaler& signaler, uint32_t timeout);
