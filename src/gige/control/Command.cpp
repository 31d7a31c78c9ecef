#include "gige/control/Command.h"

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

void cTcGigECmdQueue::CompleteAll(uint16_t status)
{
    heap.Drain([status](sTcGigECommand* command) { TcFinishCommand(command, status); });
}
