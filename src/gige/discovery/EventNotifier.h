// The camera event notifier ("GvEventNotifier"): the one thread that hands
// camera events to the camera manager. Message-channel listeners queue
// batches of records here from their own threads; the notifier delivers
// them in the order they were queued, each outside its lock, so an
// application callback may take as long as it likes without holding up a
// listener.
//
// Batches are recycled, so steady traffic allocates nothing. The pending
// queue is bounded: while kMaxPending batches wait (the application's
// callback is stuck, say), further events are dropped, with one trace line
// until the queue has been worked off again.
#pragma once

#include <cstdint>

#include "core/Drone.h"
#include "core/Signal.h"
#include "gige/control/Gvcp.h"
#include "tessra.h"

class pTcCameraEventObserver {
public:
    virtual ~pTcCameraEventObserver() = default;
    // On the notifier's thread, with no library lock held.
    virtual void OnCameraEvents(uint32_t uniqueId, const sTcCameraEvent* events,
                                uint32_t count) = 0;
};

class cTcEventNotifier : public pTcDrone {
public:
    static constexpr uint32_t kMaxPending = 1024;
    static constexpr int32_t kEventSignalId = 1638;

    explicit cTcEventNotifier(pTcCameraEventObserver* observer);
    // Frees every batch, delivered or not.
    ~cTcEventNotifier() override;

    // Any thread. More than 33 records are cut to 33.
    void Enqueue(uint32_t uniqueId, const sTcCameraEvent* events, uint32_t count);

    // Batches waiting for delivery.
    uint32_t PendingCount();

protected:
    tTcStatus OnStart() override;
    tTcStatus OnStop(tTcStatus code) override;
    void OnSignal(int32_t id) override;

private:
    struct Batch {
        uint32_t uniqueId = 0;
        uint32_t count = 0;
        sTcCameraEvent records[gvcp::kMaxEventEntries];
        Batch* next = nullptr;
    };

    Batch* TakeFree() TC_REQUIRES(lock);
    Batch* TakePending() TC_REQUIRES(lock);
    static void FreeAll(Batch*& list);

    pTcCameraEventObserver* const observer;
    cTcSignal eventSignal{kEventSignalId};
    // Oldest first; linked through Batch::next, so queueing never allocates.
    Batch* pendingHead TC_GUARDED_BY(lock) = nullptr;
    Batch* pendingTail TC_GUARDED_BY(lock) = nullptr;
    uint32_t pendingCount TC_GUARDED_BY(lock) = 0;
    Batch* freeList TC_GUARDED_BY(lock) = nullptr;
    // Dropping since the queue last ran empty (said once).
    bool dropping TC_GUARDED_BY(lock) = false;
};
