/*
 * Passes camera events from the threads that queue them to one delivering thread. Enqueue copies
 * the records into a batch, links it at the tail and fires a signal; OnSignal unlinks from the
 * head, calls the observer and puts the batch on the free list for a later Enqueue. One lock
 * covers both lists, the count and the dropping flag.
 */
#include "gige/discovery/EventNotifier.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/Trace.h"

cTcEventNotifier::cTcEventNotifier(pTcCameraEventObserver* eventObserver) : observer(eventObserver)
{
    SetName("GvEventNotifier");
    Inherit(eventSignal.Status());
}

cTcEventNotifier::~cTcEventNotifier()
{
    // The thread must end first: during a callback OnSignal holds a batch that is on neither list.
    StopAndWait();
    cTcLockGuard guard(lock);
    FreeAll(pendingHead);
    pendingTail = nullptr;
    pendingCount = 0;
    FreeAll(freeList);
}

void cTcEventNotifier::FreeAll(Batch*& list)
{
    while (list) {
        Batch* next = list->next;
        delete list;
        list = next;
    }
}

cTcEventNotifier::Batch* cTcEventNotifier::TakeFree()
{
    Batch* batch = freeList;
    if (batch) {
        freeList = batch->next;
        batch->next = nullptr;
        return batch;
    }
    return new (std::nothrow) Batch;
}

cTcEventNotifier::Batch* cTcEventNotifier::TakePending()
{
    Batch* batch = pendingHead;
    if (!batch)
        return nullptr;
    pendingHead = batch->next;
    // Without this the next Enqueue would link behind a batch already taken, and the head would
    // stay null.
    if (!pendingHead)
        pendingTail = nullptr;
    --pendingCount;
    batch->next = nullptr;
    return batch;
}

void cTcEventNotifier::Enqueue(uint32_t uniqueId, const sTcCameraEvent* events, uint32_t count)
{
    cTcLockGuard guard(lock);
    // The batch being delivered no longer counts: with 1024 waiting, a 1025th may be with the
    // observer.
    if (pendingCount >= kMaxPending) {
        if (!dropping)
            Trace("camera events dropped: %u batches wait for delivery", pendingCount);
        dropping = true;
        return;
    }
    Batch* batch = TakeFree();
    if (!batch)
        return; // no memory: these events are lost
    batch->uniqueId = uniqueId;
    batch->count = std::min(count, gvcp::kMaxEventEntries);
    if (batch->count > 0)
        std::memcpy(batch->records, events, batch->count * sizeof(sTcCameraEvent));
    if (pendingTail)
        pendingTail->next = batch;
    else
        pendingHead = batch;
    pendingTail = batch;
    ++pendingCount;
    eventSignal.Fire().Ignore(); // a live eventfd always takes a firing
}

uint32_t cTcEventNotifier::PendingCount()
{
    cTcLockGuard guard(lock);
    return pendingCount;
}

tTcStatus cTcEventNotifier::OnStart()
{
    tTcStatus result = pTcDrone::OnStart();
    if (result.Ok())
        result = Attach(eventSignal);
    if (result.Ok())
        SetPriority(TcPriorityHighest).Ignore(); // best effort without the privilege
    return result;
}

tTcStatus cTcEventNotifier::OnStop(tTcStatus code)
{
    Detach(eventSignal).Ignore(); // not attached when the start failed
    return pTcDrone::OnStop(code);
}

void cTcEventNotifier::OnSignal(int32_t id)
{
    if (id != kEventSignalId)
        return;
    // Drains until empty, so one firing may stand for several batches.
    for (;;) {
        Batch* batch = nullptr;
        {
            cTcLockGuard guard(lock);
            // Checked before each batch, so a stop waits for one callback at most, not the whole
            // queue.
            if (stopRequested)
                return; // what is left is freed with the notifier
            batch = TakePending();
            if (!batch) {
                dropping = false;
                return;
            }
        }
        if (observer)
            observer->OnCameraEvents(batch->uniqueId, batch->records, batch->count);
        // Recycled only now, because the observer reads the records in place.
        cTcLockGuard guard(lock);
        batch->next = freeList;
        freeList = batch;
    }
}
