/*
 * Push writes at head + count and Pop reads at head, both under one mutex, so the ring needs no
 * tail index. Wake and WakeWaiting only set woken, which a sleeping Pop tests together with count.
 */
#include "capture/FrameQueue.h"

tTcStatus cTcFrameQueue::Push(sTcFrame* frame, uint32_t slot)
{
    {
        cTcGuard guard(mutex);
        if (count == kCapacity)
            return tTcStatus::NoMemory;
        // With head 126 and count 3, the entry goes to index 129 % 128 = 1.
        ring[(head + count) % kCapacity] = {frame, slot};
        ++count;
    }
    changed.notify_one();
    return tTcStatus::Success;
}

tTcStatus cTcFrameQueue::Pop(sTcFrame*& frame, uint32_t& slot, bool wait)
{
    cTcWaitGuard guard(mutex);
    if (wait) {
        ++sleepers;
        while (count == 0 && !woken)
            changed.wait(guard);
        --sleepers;
    }
    // Entries win over a wake: with frames queued, woken stays set for a later waiting Pop.
    if (count == 0) {
        if (wait)
            woken = false; // this wake is used up
        return tTcStatus::Empty;
    }
    frame = ring[head].frame;
    slot = ring[head].slot;
    head = (head + 1) % kCapacity;
    --count;
    return tTcStatus::Success;
}

uint32_t cTcFrameQueue::Count() const
{
    cTcGuard guard(mutex);
    return count;
}

void cTcFrameQueue::Wake()
{
    {
        cTcGuard guard(mutex);
        woken = true;
    }
    changed.notify_all();
}

void cTcFrameQueue::WakeWaiting()
{
    {
        cTcGuard guard(mutex);
        if (sleepers == 0)
            return;
        woken = true;
    }
    changed.notify_all();
}
