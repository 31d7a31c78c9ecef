#include "gige/control/Command.h"

#include <algorithm>
#include <new>

#include "gige/control/Gvcp.h"

void TcFinishCommand(sTcGigECommand* command, uint16_t status)
{
    command->status = status;
    if (command->done)
        command->done->Set(status); // the waiter owns the record from here
    else if (!command->isHeartbeat)
        delete command;
}

cTcGigECmdQueue::~cTcGigECmdQueue()
{
    CompleteAll(gvcp::kStatusNoMessage);
}

bool cTcGigECmdQueue::SendsLater(const Entry& a, const Entry& b)
{
    if (a.command->priority != b.command->priority)
        return a.command->priority < b.command->priority;
    return a.sequence > b.sequence;
}

tTcStatus cTcGigECmdQueue::Push(sTcGigECommand* command)
{
    try {
        heap.push_back({command, nextSequence++});
    } catch (const std::bad_alloc&) {
        return TcIntNoMemory;
    }
    std::push_heap(heap.begin(), heap.end(), SendsLater);
    return 0;
}

tTcStatus cTcGigECmdQueue::Pop(sTcGigECommand*& command)
{
    if (heap.empty())
        return TcIntEmpty;
    std::pop_heap(heap.begin(), heap.end(), SendsLater);
    command = heap.back().command;
    heap.pop_back();
    return 0;
}

void cTcGigECmdQueue::CompleteAll(uint16_t status)
{
    std::vector<Entry> taken;
    taken.swap(heap);
    for (Entry& entry : taken)
        TcFinishCommand(entry.command, status);
}
