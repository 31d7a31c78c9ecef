#include "core/Message.h"

#include <algorithm>
#include <new>

cTcMessage::cTcMessage(int32_t whatCode, uint32_t parameter, uint32_t payloadSize, uint8_t messagePriority)
    : what(whatCode), param(parameter), priority(messagePriority), size(payloadSize)
{
    if (size == 0)
        return;
    payload.reset(new (std::nothrow) uint8_t[size]());
    if (!payload) {
        size = 0;
        status = TcIntNoMemory;
    }
}

cTcMessageQueue::~cTcMessageQueue()
{
    for (Entry& entry : heap)
        if (entry.message->autoDelete)
            delete entry.message;
}

bool cTcMessageQueue::RunsLater(const Entry& a, const Entry& b)
{
    if (a.message->priority != b.message->priority)
        return a.message->priority < b.message->priority;
    return a.sequence > b.sequence;
}

tTcStatus cTcMessageQueue::Push(cTcMessage* message)
{
    try {
        heap.push_back({message, nextSequence++});
    } catch (const std::bad_alloc&) {
        return TcIntNoMemory;
    }
    std::push_heap(heap.begin(), heap.end(), RunsLater);
    return 0;
}

tTcStatus cTcMessageQueue::Pop(cTcMessage*& message)
{
    if (heap.empty())
        return TcIntEmpty;
    std::pop_heap(heap.begin(), heap.end(), RunsLater);
    message = heap.back().message;
    heap.pop_back();
    return 0;
}
