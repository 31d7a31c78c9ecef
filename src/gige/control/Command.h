// One request to a device's command controller, and the priority queue that
// holds requests until the controller sends them.
#pragma once

#include <cstdint>
#include <vector>

#include "core/Base.h"
#include "core/PriorityHeap.h"
#include "core/Event.h"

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
    uint16_t answer = 0;   // expected answer code; 0 = none awaited
    int32_t priority = 0;  // packet resends 128, everything else 0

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

    // Set with the answer's GVCP status when the command completes; without
    // it the controller owns and destroys the record.
    cTcEvent* done = nullptr;
    uint16_t status = 0;
    // A result that no GVCP status expresses (a maker answer of the wrong
    // length), 0 otherwise.
    uint32_t internalResult = 0;
    bool isHeartbeat = false;
};

inline int32_t TcCommandPriority(const sTcGigECommand* command)
{
    return command->priority;
}

// Highest priority first; equal priorities first in, first out. No lock of
// its own: the controller locks around every use.
class cTcGigECmdQueue : public pTcBase {
public:
    cTcGigECmdQueue() = default;
    // Completes every waited-for command with "no message" and destroys the rest.
    ~cTcGigECmdQueue() override;

    tTcStatus Push(sTcGigECommand* command) { return heap.Push(command); }
    // 1006 when empty.
    tTcStatus Pop(sTcGigECommand*& command) { return heap.Pop(command); }
    bool Empty() const { return heap.Empty(); }
    // Empties the queue the way the destructor does.
    void CompleteAll(uint16_t status);

private:
    cTcPriorityHeap<sTcGigECommand*, TcCommandPriority> heap;
};

// Hands a finished command back: sets its event or destroys it.
void TcFinishCommand(sTcGigECommand* command, uint16_t status);
