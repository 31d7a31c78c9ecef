// A request handed to a worker thread (Worker.h), and the priority queue
// that owns such requests until they are handled.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "core/Base.h"
#include "core/PriorityHeap.h"

class cTcMessage : public pTcBase {
public:
    // The payload is size bytes, zero-filled.
    cTcMessage(int32_t what, uint32_t param, uint32_t size = 0, uint8_t priority = 255);

    int32_t what;
    uint32_t param;
    uint8_t priority; // higher runs first

    uint32_t Size() const { return size; }
    uint8_t* Payload() { return payload.get(); }
    const uint8_t* Payload() const { return payload.get(); }

private:
    uint32_t size;
    std::unique_ptr<uint8_t[]> payload;
};

inline uint8_t TcMessagePriority(const std::unique_ptr<cTcMessage>& message)
{
    return message->priority;
}

// Binary max-heap by priority; equal priorities leave first in, first out.
// It owns what it holds: messages still queued go with it. No lock of its
// own: its owner locks around every use.
class cTcMessageQueue : public pTcBase {
public:
    cTcMessageQueue() = default;

    // NoMemory when the queue cannot grow; the message is destroyed then.
    tTcStatus Push(std::unique_ptr<cTcMessage> message) { return heap.Push(std::move(message)); }
    // Empty when there is nothing to take.
    tTcStatus Pop(std::unique_ptr<cTcMessage>& message) { return heap.Pop(message); }
    uint32_t Count() const { return heap.Count(); }

private:
    cTcPriorityHeap<std::unique_ptr<cTcMessage>, TcMessagePriority> heap;
};
