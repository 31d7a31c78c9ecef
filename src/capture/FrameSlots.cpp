/*
 * Slots are claimed by a scan from index 0 and given back by index, with no locking here, so
 * concurrent callers must serialize their calls.
 */
#include "capture/FrameSlots.h"

bool cTcFrameSlots::Take(sTcFrame* frame, TcFrameDoneCallback callback, uint32_t& slot)
{
    for (uint32_t i = 0; i < kCount; ++i) {
        if (slots[i].inUse)
            continue;
        slots[i].frame = frame;
        slots[i].callback = callback;
        slots[i].inUse = true;
        slot = i;
        return true;
    }
    return false;
}

void cTcFrameSlots::Free(uint32_t slot)
{
    sTcFrameSlot& freed = slots[slot];
    freed.frame = nullptr;
    freed.callback = nullptr;
    freed.inUse = false;
    ++freed.generation;
}

bool cTcFrameSlots::Holds(uint32_t slot, const sTcFrame* frame) const
{
    // The bound comes first, so an out-of-range slot answers false without touching the array.
    return slot < kCount && slots[slot].inUse && slots[slot].frame == frame;
}
