/*
 * Passes a command record from holder to holder so that it is finished once, whether the holder
 * owns it or only points to it. Whatever is still queued when the queue goes is finished too,
 * which releases the callers waiting for it.
 */
#include "gige/control/Command.h"

#include <new>
#include <utility>

#include "gige/control/Gvcp.h"

std::unique_ptr<sTcGigECommand> TcNewCommand()
{
    return std::unique_ptr<sTcGigECommand>(new (std::nothrow) sTcGigECommand);
}

cTcHeldCommand cTcHeldCommand::Owned(std::unique_ptr<sTcGigECommand> record)
{
    cTcHeldCommand held;
    held.command = record.get();
    held.owned = std::move(record);
    return held;
}

cTcHeldCommand cTcHeldCommand::Borrowed(sTcGigECommand& record)
{
    cTcHeldCommand held;
    held.command = &record;
    return held;
}

cTcHeldCommand::cTcHeldCommand(cTcHeldCommand&& other) noexcept
    : command(std::exchange(other.command, nullptr)), owned(std::move(other.owned))
{
}

cTcHeldCommand& cTcHeldCommand::operator=(cTcHeldCommand&& other) noexcept
{
    if (this != &other) {
        command = std::exchange(other.command, nullptr);
        owned = std::move(other.owned);
    }
    return *this;
}

void cTcHeldCommand::Finish(uint16_t status)
{
    // This holder is emptied before anything else, and the status is stored before the event is
    // set, since the woken caller reads it at once.
    sTcGigECommand* finished = std::exchange(command, nullptr);
    finished->status = status;
    if (finished->done)
        finished->done->Set(status); // the record may be gone from here on
    owned.reset();
}

cTcGigECmdQueue::~cTcGigECmdQueue()
{
    CompleteAll(gvcp::kStatusNoMessage);
}

void cTcGigECmdQueue::CompleteAll(uint16_t status)
{
    heap.Drain([status](cTcHeldCommand command) { command.Finish(status); });
}
