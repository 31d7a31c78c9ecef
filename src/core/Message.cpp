/*
 * Builds a message with an optional zero-filled payload, reporting a failed allocation through
 * status instead of throwing.
 */
#include "core/Message.h"

#include <new>

cTcMessage::cTcMessage(int32_t whatCode, uint32_t parameter, uint32_t payloadSize,
                       uint8_t messagePriority)
    : what(whatCode), param(parameter), priority(messagePriority), size(payloadSize)
{
    if (size == 0)
        return;
    payload.reset(new (std::nothrow) uint8_t[size]());
    if (!payload) {
        // Keeps Size() in agreement with a null Payload().
        size = 0;
        status = tTcStatus::NoMemory;
    }
}
