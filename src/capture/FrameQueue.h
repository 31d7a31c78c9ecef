// A first-in-first-out queue of (frame record, slot) pairs between threads:
// application threads push frames for the stream receiver, the receiver
// pushes finished frames for the frame looper. Storage is a fixed ring, so
// pushing and popping never allocate.
#pragma once

#include <condition_variable>
#include <cstdint>

#include "core/Base.h"
#include "core/Locker.h"
#include "tessra.h"

class cTcFrameQueue : public pTcBase {
public:
    // More than a camera's 100 slots: a queue of one camera never fills.
    static constexpr uint32_t kCapacity = 128;

    cTcFrameQueue() = default;

    // Appends and wakes a waiting Pop. NoMemory when the ring is full.
    tTcStatus Push(sTcFrame* frame, uint32_t slot);
    // Takes the oldest entry: Success. When the queue is empty and wait is
    // set, sleeps until an entry arrives or Wake is called. Empty when
    // nothing could be taken (not waiting, or woken with nothing pushed).
    tTcStatus Pop(sTcFrame*& frame, uint32_t& slot, bool wait);
    uint32_t Count() const;
    // Makes the next (or the current) Pop that finds the queue empty return
    // Empty instead of sleeping. A wake is never lost: one given while
    // nobody waits is kept for the next Pop that would sleep.
    void Wake();
    // Makes a Pop that sleeps right now return Empty; keeps nothing for a
    // later Pop when none sleeps, so no stale wake can make a future Pop
    // come back empty-handed while frames are on their way.
    void WakeWaiting();

private:
    struct Entry {
        sTcFrame* frame;
        uint32_t slot;
    };

    mutable cTcMutex mutex{{"frame queue", eTcLockLevel::FrameQueue}};
    std::condition_variable_any changed;
    Entry ring[kCapacity] TC_GUARDED_BY(mutex) = {};
    uint32_t head TC_GUARDED_BY(mutex) = 0; // oldest entry
    uint32_t count TC_GUARDED_BY(mutex) = 0;
    bool woken TC_GUARDED_BY(mutex) = false;
    uint32_t sleepers TC_GUARDED_BY(mutex) = 0; // Pops waiting for an entry
};
