// One request to a device's command controller, the way the controller
// holds it, and the priority queue that holds requests until the controller
// sends them.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "core/Base.h"
#include "core/Event.h"
#include "core/PriorityHeap.h"

enum class eTcCommandKind : uint32_t {
    Register = 0,
    Memory = 1,
    PacketResend = 2,
    Maker = 3,
    Custom = 4,
};

struct sTcGigECommand {
    eTcCommandKind kind = eTcCommandKind::Register;
    uint16_t command = 0;
    uint16_t answer = 0;  // expected answer code; 0 = none awaited
    int32_t priority = 0; // packet resends 128, everything else 0

    // Register commands: host-order values; count in, answered count out.
    uint32_t count = 0;
    const uint32_t* addresses = nullptr;
    uint32_t* values = nullptr;
    uint32_t answered = 0;

    // Memory commands.
    uint32_t address = 0;
    uint32_t length = 0;
    uint8_t* readBuffer = nullptr;
    const uint8_t* writeData = nullptr;

    // Packet resend.
    uint16_t blockId = 0;
    uint32_t firstPacket = 0;
    uint32_t lastPacket = 0;

    // Maker and caller-built commands: payload sent, answer data received.
    uint8_t flags = 0;
    uint32_t parameter = 0;
    std::vector<uint8_t> payload;
    uint8_t* answerBuffer = nullptr;
    uint32_t answerCapacity = 0;
    uint32_t answerLength = 0;

    // The waiting caller's event, set with the answer's GVCP status when the
    // command completes; nullptr when nobody waits.
    cTcEvent* done = nullptr;
    uint16_t status = 0;
    // A result that no GVCP status expresses (a maker answer of the wrong
    // length), Success otherwise.
    tTcStatus internalResult;
    bool isHeartbeat = false;
};

// A new, empty command record; nullptr when memory runs out.
std::unique_ptr<sTcGigECommand> TcNewCommand();

// A command as the controller holds it, queued or in flight. Owned: nobody
// waits for it, and it is destroyed once finished or dropped. Borrowed: it
// lives elsewhere (on a waiting caller's stack, or the controller's own
// heartbeat record) and is only handed back. Move-only; empty once finished.
class cTcHeldCommand {
public:
    cTcHeldCommand() = default;
    static cTcHeldCommand Owned(std::unique_ptr<sTcGigECommand> command);
    static cTcHeldCommand Borrowed(sTcGigECommand& command);

    cTcHeldCommand(cTcHeldCommand&& other) noexcept;
    cTcHeldCommand& operator=(cTcHeldCommand&& other) noexcept;
    cTcHeldCommand(const cTcHeldCommand&) = delete;
    cTcHeldCommand& operator=(const cTcHeldCommand&) = delete;

    explicit operator bool() const { return command != nullptr; }
    sTcGigECommand* operator->() const { return command; }
    sTcGigECommand& operator*() const { return *command; }

    // Hands the command back with its status: a waiting caller is woken
    // (and has the record to itself from then on), an owned record is
    // destroyed. Leaves this empty.
    void Finish(uint16_t status);

private:
    sTcGigECommand* command = nullptr;
    std::unique_ptr<sTcGigECommand> owned; // the same record, when it is ours
};

inline int32_t TcCommandPriority(const cTcHeldCommand& command)
{
    return command->priority;
}

// Highest priority first; equal priorities first in, first out. No lock of
// its own: the controller locks around every use.
class cTcGigECmdQueue : public pTcBase {
public:
    cTcGigECmdQueue() = default;
    // Finishes every command still queued with "no message".
    ~cTcGigECmdQueue() override;

    // NoMemory when the queue cannot grow; an owned command is destroyed then.
    tTcStatus Push(cTcHeldCommand command) { return heap.Push(std::move(command)); }
    // Empty when there is nothing to take.
    tTcStatus Pop(cTcHeldCommand& command) { return heap.Pop(command); }
    bool Empty() const { return heap.Empty(); }
    // Finishes every command still queued with this status.
    void CompleteAll(uint16_t status);

private:
    cTcPriorityHeap<cTcHeldCommand, TcCommandPriority> heap;
};
