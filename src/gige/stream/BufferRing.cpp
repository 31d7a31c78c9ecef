/*
 * Makes the whole ring in one allocation and reports failure by status, not exception.
 */
#include "gige/stream/BufferRing.h"

#include <new>

cTcBufferRing::cTcBufferRing(uint32_t ringCount, uint32_t size)
{
    if (ringCount == 0 || size == 0) {
        status = tTcStatus::BadParameter;
        return;
    }
    block.reset(new (std::nothrow) uint8_t[size_t{ringCount} * size]);
    if (!block) {
        status = tTcStatus::NoMemory;
        return;
    }
    // After a failure both stay 0.
    count = ringCount;
    bufferSize = size;
}
