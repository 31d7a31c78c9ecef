// What a control session needs of the thing that receives its camera's
// stream and fills frames: the stream collector today, other receivers
// later. A receiver owns a pending queue (frames waiting for an image) and a
// done queue (finished frames waiting for the frame looper).
//
// Application threads queue and abort through the session under the camera
// lock; the frame looper takes finished frames without it, so a receiver
// object lives as long as its session once created.
#pragma once

#include <cstdint>

#include "core/Status.h"
#include "tessra.h"

// The stream statistics block: 11 words, the last a float32 carried in its
// bit pattern.
struct sTcStreamStats {
    uint32_t packetsReceived = 0;  // every datagram of at least 8 bytes
    uint32_t packetsMissed = 0;    // missing counts of frames given up
    uint32_t packetsErroneous = 0; //
    uint32_t packetsRequested = 0; // packet ids asked for again
    uint32_t packetsResent = 0;    // asked-for packets that arrived
    uint32_t framesDropped = 0;    //
    uint32_t framesCompleted = 0;  //
    uint32_t framesRecovered = 0;  // completed frames that needed resent packets
    uint32_t unused[2] = {0, 0};   //
    float frameInterval = 0;       // milliseconds between images
};
static_assert(sizeof(sTcStreamStats) == 44);

// Where packets went, beside the statistics block (which keeps its fixed
// layout): each count answers one question a user asks of a lossy stream.
struct sTcStreamCauses {
    uint32_t hostDropped = 0; // dropped by this host before the receiver read them
    uint32_t recovered = 0;   // missing on the wire, asked for again, arrived
    uint32_t givenUp = 0;     // still missing when their frame was given up
    uint32_t late = 0;        // of a block already finished
    uint32_t duplicate = 0;   // a packet id that was in already
    uint32_t reordered = 0;   // filled a gap before it was asked for
    uint32_t wrongSender = 0; // from another address than the camera's
};

class pTcStreamReceiver {
public:
    virtual ~pTcStreamReceiver() = default;

    // Pushes a frame (its geometry already filled in) onto the pending queue.
    virtual tTcStatus Queue(sTcFrame* frame, uint32_t slot) = 0;
    // Takes the oldest finished frame, waiting without limit while there is
    // none; Empty when woken with nothing to take (after an abort that found
    // no frame, or when the receiver stops).
    virtual tTcStatus NextDone(sTcFrame*& frame, uint32_t& slot) = 0;
    // Hands every frame being filled and every pending frame back as
    // cancelled (status 14), through the done queue; returns once they are
    // on it, so a frame queued after the call returned is never taken.
    virtual tTcStatus AbortAll() = 0;
    // The published copy of the statistics.
    virtual void GetStats(sTcStreamStats& stats) = 0;
    // The loss causes, published and reset together with the statistics.
    virtual void GetCauses(sTcStreamCauses& causes) = 0;
};
