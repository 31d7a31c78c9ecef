// A camera's 100 frame slots: one per frame record queued at a time. A slot
// keeps the record, its callback and a generation that moves on each time
// the slot is freed, so a waiter can tell its frame has been handed back
// even when the slot is already taken again.
#pragma once

#include <cstdint>

#include "tessra.h"

struct sTcFrameSlot {
    sTcFrame* frame = nullptr;
    TcFrameDoneCallback callback = nullptr;
    uint32_t generation = 0;
    bool inUse = false;
};

class cTcFrameSlots {
public:
    static constexpr uint32_t kCount = 100;

    // The lowest free slot, taken for this frame; false when all are in use.
    bool Take(sTcFrame* frame, TcFrameDoneCallback callback, uint32_t& slot);
    void Free(uint32_t slot);
    // Whether slot is a slot in use by exactly this frame.
    bool Holds(uint32_t slot, const sTcFrame* frame) const;
    const sTcFrameSlot& operator[](uint32_t slot) const { return slots[slot]; }

private:
    sTcFrameSlot slots[kCount];
};
