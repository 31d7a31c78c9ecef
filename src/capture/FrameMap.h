// Which caller frame record occupies which slot. A fixed open-addressing
// table with room for more than every slot, so queueing a frame never
// allocates and a lookup never walks the slots.
#pragma once

#include <cstdint>

#include "core/Base.h"
#include "tessra.h"

class cTcFrameMap : public pTcBase {
public:
    // A power of two, over twice the 100 slots: probes stay short.
    static constexpr uint32_t kBuckets = 256;

    cTcFrameMap() = default;

    bool Find(const sTcFrame* frame, uint32_t& slot) const;
    // AlreadyExists when the frame is in the map; NoMemory when the table is
    // full (one bucket always stays empty, so probing ends).
    tTcStatus Insert(const sTcFrame* frame, uint32_t slot);
    // Nothing happens for a frame that is not in the map.
    void Remove(const sTcFrame* frame);
    uint32_t Count() const { return count; }

private:
    struct Entry {
        const sTcFrame* frame = nullptr;
        uint32_t slot = 0;
    };

    static uint32_t Home(const sTcFrame* frame);
    // The bucket holding the frame, or the empty bucket where it would go.
    uint32_t Probe(const sTcFrame* frame) const;

    Entry table[kBuckets] = {};
    uint32_t count = 0;
};
