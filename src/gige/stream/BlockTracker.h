// What the assembler knows of one stream block (one image) in flight.
#pragma once

#include <cstdint>

#include "gige/stream/MissingList.h"
#include "tessra.h"

struct sTcBlockTracker {
    sTcFrame* frame = nullptr; // the frame being filled, or none
    uint32_t slot = 0;
    uint16_t blockId = 0;         // 0: free
    uint32_t lastPacket = 0;      // highest packet id accepted in sequence
    uint64_t expectedBytes = 0;   // from the leader
    uint64_t receivedBytes = 0;   // never above expectedBytes once the leader is in
    uint32_t expectedPackets = 0; // data packets + 2; 0 until the leader is in
    uint32_t packetsReceived = 0; //
    uint32_t missing = 0;         // found missing and not recovered
    uint32_t age = 0;             // packets of newer blocks since overtaken
    uint32_t arrivals = 0;        // packets of this block taken in, of any kind
    // Arrivals at which the earliest gap not yet asked for is due (it may
    // have been filled since); UINT32_MAX: none waits.
    uint32_t dueAtArrival = UINT32_MAX;
    uint32_t idleTicks = 0;        // scans without a packet, since the last one
    bool collected = false;        // a frame was bound: later packets are late ones
    bool closed = false;           // finished: later packets are ignored
    bool overtaken = false;        // a newer block has begun
    bool scannedOvertaken = false; // a scan found it overtaken: the next one gives it up
    bool leaderSeen = false;       //
    bool trailerSeen = false;      //
    bool recovered = false;        // a resent packet filled a gap
    cTcMissingList missingList;

    // Free again, or taken by a new block; the list keeps its storage.
    void Clear(uint16_t newBlockId)
    {
        frame = nullptr;
        slot = 0;
        blockId = newBlockId;
        lastPacket = 0;
        expectedBytes = 0;
        receivedBytes = 0;
        expectedPackets = 0;
        packetsReceived = 0;
        missing = 0;
        age = 0;
        arrivals = 0;
        dueAtArrival = UINT32_MAX;
        idleTicks = 0;
        collected = false;
        closed = false;
        overtaken = false;
        scannedOvertaken = false;
        leaderSeen = false;
        trailerSeen = false;
        recovered = false;
        missingList.Clear();
    }
};
