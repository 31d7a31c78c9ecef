// Receive buffers of equal size in one block, one after another, as a
// batch receive fills them (cTcPort::ReceiveBatch).
#pragma once

#include <cstdint>
#include <memory>

#include "core/Base.h"

class cTcBufferRing : public pTcBase {
public:
    // Construction status: BadParameter for a count or size of 0, NoMemory
    // when the block cannot be allocated.
    cTcBufferRing(uint32_t count, uint32_t bufferSize);

    uint8_t* Data() { return block.get(); }
    uint8_t* Buffer(uint32_t index) { return block.get() + size_t{index} * bufferSize; }
    uint32_t Count() const { return count; }
    uint32_t BufferSize() const { return bufferSize; }

private:
    uint32_t count = 0;
    uint32_t bufferSize = 0;
    std::unique_ptr<uint8_t[]> block;
};
