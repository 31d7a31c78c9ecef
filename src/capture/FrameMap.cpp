#include "capture/FrameMap.h"

#include <cstddef>

namespace {

constexpr uint32_t kMask = cTcFrameMap::kBuckets - 1;

} // namespace

uint32_t cTcFrameMap::Home(const sTcFrame* frame)
{
    // Records are at least pointer-aligned; the multiply spreads the rest.
    auto bits = reinterpret_cast<uintptr_t>(frame) >> 3;
    return static_cast<uint32_t>((bits * 0x9E3779B97F4A7C15ull) >> 56) & kMask;
}

uint32_t cTcFrameMap::Probe(const sTcFrame* frame) const
{
    uint32_t i = Home(frame);
    while (table[i].frame && table[i].frame != frame)
        i = (i + 1) & kMask;
    return i;
}

bool cTcFrameMap::Find(const sTcFrame* frame, uint32_t& slot) const
{
    const Entry& entry = table[Probe(frame)];
    if (!entry.frame)
        return false;
    slot = entry.slot;
    return true;
}

tTcStatus cTcFrameMap::Insert(const sTcFrame* frame, uint32_t slot)
{
    uint32_t i = Probe(frame);
    if (table[i].frame)
        return tTcStatus::AlreadyExists;
    if (count == kBuckets - 1)
        return tTcStatus::NoMemory;
    table[i] = {frame, slot};
    ++count;
    return tTcStatus::Success;
}

void cTcFrameMap::Remove(const sTcFrame* frame)
{
    uint32_t hole = Probe(frame);
    if (!table[hole].frame)
        return;
    // Backward shift: every later entry of the run that may live in the hole
    // moves up, so lookups never meet a gap inside their run.
    for (uint32_t next = (hole + 1) & kMask; table[next].frame; next = (next + 1) & kMask) {
        uint32_t home = Home(table[next].frame);
        bool staysPut =
            hole <= next ? (hole < home && home <= next) : (hole < home || home <= next);
        if (staysPut)
            continue;
        table[hole] = table[next];
        hole = next;
    }
    table[hole] = {};
    --count;
}
