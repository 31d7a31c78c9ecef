// The packet rules of a GVSP stream, apart from any socket: one datagram at
// a time goes in, frames come out. It binds each new block (image) to the
// oldest pending frame, writes data packets straight into that frame's
// buffer at their final offsets, lists missing packets and asks for them
// again once they are not merely late (the reorder window), decides when a
// frame is complete or must be given up, and keeps the stream statistics
// and the loss causes. The collector thread feeds it from a UDP port;
// other packet sources can feed it the same way.
//
// Not thread-safe: one thread owns it (the receiver's), and everything
// below runs there. Frames reach other threads only through the two queues.
// Steady streaming allocates nothing; only long missing lists may.
#pragma once

#include <atomic>
#include <cstdint>

#include "capture/FrameQueue.h"
#include "gige/stream/BlockTracker.h"
#include "gige/stream/GvspFormat.h"
#include "gige/stream/ResendSink.h"
#include "gige/stream/StreamClock.h"
#include "gige/stream/StreamReceiver.h"

struct sTcAssemblySetup {
    bool resend = false;     // missing packets are asked for again
    uint32_t packetSize = 0; // stream packet size, IP and UDP headers included
    // Upper limits for the geometry a leader announces; 0: not known, no limit.
    uint32_t sensorWidth = 0;
    uint32_t sensorHeight = 0;
    pTcStreamClock* clock = nullptr; // the reorder window's; nullptr: the steady clock
};

class cTcGvspAssembler {
public:
    // Blocks in flight at once, indexed by block id modulo this.
    static constexpr uint32_t kTrackers = 25;
    // A gap is asked for once this many further packets of its block came,
    // or this long after it was seen (or its trailer came, or a scan ran):
    // a packet merely overtaken by its neighbours costs no request.
    static constexpr uint32_t kReorderPackets = 32;
    static constexpr std::chrono::milliseconds kReorderTime{5};
    // Fewest ids a block may be missing (and lack in one gap) before it is
    // given up; a larger frame may miss a quarter of its packets.
    static constexpr uint32_t kLeastBudget = 10;

    cTcGvspAssembler(cTcFrameQueue& pending, cTcFrameQueue& done, pTcResendSink& resend,
                     const sTcAssemblySetup& setup);

    // One GVSP datagram, header included.
    void Packet(const uint8_t* datagram, uint32_t length);
    // Every 100 ms: gives up stalled and overtaken frames, asks again for
    // the tail of a stalled one, and for every gap still in the window.
    void OnScan();
    // Asks for the gaps whose time in the window is up; cheap when none is.
    void RequestOverdue();
    // When the next gap's time is up; false when no gap waits, so the
    // receiver need not wake before its next packet or scan.
    bool NextDue(pTcStreamClock::tTime& at) const;
    // Hands every frame being filled and every pending frame back as
    // cancelled. When there was none at all, wakes a NextDone that sleeps
    // on the done queue.
    void AbortAll();
    // Frames being filled go back as cancelled; trackers, statistics and
    // the frame interval start afresh.
    void Reset();

    void SetPacketSize(uint32_t packetSize);
    uint32_t PayloadSize() const { return payloadSize; }
    // Any thread: applies from the next leader on.
    void SetTimestampFrequency(uint64_t ticksPerSecond);

    const sTcStreamStats& Stats() const { return stats; }
    // Recovered, given up, late, duplicate and reordered; the receiver
    // adds what only it sees.
    const sTcStreamCauses& Causes() const { return causes; }
    // A receiver starting afresh: no packet seen since the last scan.
    void ClearPacketSeen() { packetSeen = false; }

private:
    // Step by step through one packet; see Assembler.cpp.
    bool IsStale(const sTcBlockTracker& tracker, uint16_t blockId) const;
    void AgePredecessors(uint16_t blockId);
    void Overtake(sTcBlockTracker& tracker);
    bool Continue(sTcBlockTracker& tracker, uint32_t packetId);
    bool ContinueInSequence(sTcBlockTracker& tracker, uint32_t packetId);
    bool Begin(sTcBlockTracker& tracker, uint16_t blockId, uint32_t packetId);
    bool BindPending(sTcBlockTracker& tracker);
    bool TakeOffList(sTcBlockTracker& tracker, uint32_t packetId);
    void ListMissing(sTcBlockTracker& tracker, uint32_t first, uint32_t last);
    void Conclude(sTcBlockTracker& tracker, bool accepted);
    // The ids a block may miss: from its expected packets once the leader
    // is in, before that from the sensor's largest image.
    uint32_t Budget(const sTcBlockTracker& tracker) const;
    uint32_t LeaderlessBudget() const;

    // The reorder window; see AssemblerWindow.cpp.
    pTcStreamClock::tTime Now();
    void SendDue(sTcBlockTracker& tracker, pTcStreamClock::tTime now);
    void NoteWaiting(sTcBlockTracker& tracker);
    // Sets when the block's earliest waiting gap is due, keeping count of
    // the blocks with gaps waiting.
    void SetDueAtArrival(sTcBlockTracker& tracker, uint32_t arrivals);

    // Writing one packet into the bound frame: accepted or rejected.
    bool Apply(sTcBlockTracker& tracker, const gvsp::Header& header, const uint8_t* payload,
               uint32_t length);
    bool ApplyLeader(sTcBlockTracker& tracker, const uint8_t* payload, uint32_t length);
    void Refuse(sTcBlockTracker& tracker, tTcStatus status);
    bool ApplyData(sTcBlockTracker& tracker, uint32_t packetId, const uint8_t* payload,
                   uint32_t length);
    void NoteInterval(uint16_t blockId, uint64_t timestamp);

    void SendRequests(sTcBlockTracker& tracker);
    void Complete(sTcBlockTracker& tracker);
    void CompleteOvertaken(sTcBlockTracker& tracker);
    // Counts the block's missing packets and the frame as dropped.
    void GiveUp(sTcBlockTracker& tracker);
    // Hands the frame back as missing data, counting only its causes.
    void Abandon(sTcBlockTracker& tracker);
    // Hands the frame back with a status and closes the block.
    void Finish(sTcBlockTracker& tracker, tTcStatus status);
    void HandBack(sTcFrame* frame, uint32_t slot);

    cTcFrameQueue& pending;
    cTcFrameQueue& done;
    pTcResendSink& resend;
    const bool resendEnabled;
    const uint32_t sensorWidth;
    const uint32_t sensorHeight;
    pTcStreamClock* const clock;
    uint32_t payloadSize = 0;

    sTcBlockTracker trackers[kTrackers];
    sTcStreamStats stats;
    sTcStreamCauses causes;
    bool packetSeen = false; // since the last scan
    // The earliest time a gap may fall due (it may have been filled since);
    // max: no block has a gap waiting.
    pTcStreamClock::tTime dueTime = pTcStreamClock::tTime::max();
    uint32_t waitingBlocks = 0;

    // The frame interval.
    std::atomic<double> millisecondsPerTick{1000.0};
    uint16_t lastLeaderBlock = 0; // 0: none yet
    uint64_t lastLeaderTime = 0;
};
