// A multiplexed thread with a message queue. Messages are handled at most
// five per wake-up so that ports and timers attached to the same worker are
// not starved; a backlog is worked off every 250 ms when nothing else wakes
// the thread.
#pragma once

#include <atomic>
#include <memory>

#include "core/Message.h"
#include "core/Multiplexer.h"
#include "core/Signal.h"

class pTcWorker : public pTcMultiplexer {
public:
    ~pTcWorker() override;

    // Any thread. The worker takes the message; a refused one (SystemFailure after
    // Stop, NoMemory when the queue cannot grow) is destroyed.
    tTcStatus Post(std::unique_ptr<cTcMessage> message);
    // Posts a new message without payload: as above, and NoMemory when it
    // cannot be made.
    tTcStatus Post(int32_t what, uint32_t param);
    tTcStatus Stop() override;

    void SetBacklogTimeout(uint32_t milliseconds) { backlogTimeout = milliseconds; }
    uint32_t BacklogTimeout() const { return backlogTimeout; }

protected:
    pTcWorker();

    tTcStatus OnStart() override;
    tTcStatus OnStop(tTcStatus code) override;
    tTcStatus OnWake(tTcStatus code, int32_t id, eTcSignalerKind kind) override;

    // On the worker's thread, without the lock.
    virtual tTcStatus HandleMessage(cTcMessage&) { return tTcStatus::Success; }
    // A message still queued when the worker stops.
    virtual void DiscardMessage(cTcMessage&) {}
    virtual tTcStatus OnBacklog();
    virtual tTcStatus OnPort(int32_t) { return tTcStatus::Success; }
    // Timers and signals.
    virtual tTcStatus OnSignal(int32_t) { return tTcStatus::Success; }
    virtual tTcStatus OnError(tTcStatus code) { return code; }

    uint32_t perTick = 5;
    uint32_t perSignal = 5;

private:
    tTcStatus HandleQueued(uint32_t limit);
    std::unique_ptr<cTcMessage> TakeNext();

    cTcMessageQueue queue; // guarded by lock
    cTcSignal messageSignal{kTcWorkerMessageId};
    std::atomic<uint32_t> backlogTimeout{250};
};
