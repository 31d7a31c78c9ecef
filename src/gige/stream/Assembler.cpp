#include "gige/stream/Assembler.h"

#include <algorithm>

#include "core/Trace.h"

namespace {

// Limits of the packet rules.
constexpr uint32_t kMaxGap = 10;          // missing ids in one gap before a block is given up
constexpr uint32_t kMaxMissing = 10;      // missing ids in a block while asking for them
constexpr uint32_t kMaxRequested = 10;    // ids listed before a gap gives the block up
constexpr uint32_t kMaxLostLeaderId = 11; // first packet id a block may start at
constexpr uint32_t kMaxAge = 10;          // packets of newer blocks an overtaken one waits
constexpr uint32_t kPredecessors = 3;     // older blocks each packet looks at
constexpr uint32_t kMaxIdleScans = 8;     // scans without a packet before a block goes
constexpr uint32_t kFirstTailRequest = 5; // idle scans before the tail is asked for

// Block ids run 1..65535 and skip 0 when they wrap.
uint16_t BlockBefore(uint16_t blockId, uint32_t distance)
{
    return static_cast<uint16_t>((blockId - 1u + 65535u - distance) % 65535u + 1u);
}

} // namespace

cTcGvspAssembler::cTcGvspAssembler(cTcFrameQueue& pendingFrames, cTcFrameQueue& doneFrames,
                                   pTcResendSink& resendSink, const sTcAssemblySetup& setup)
    : pending(pendingFrames),
      done(doneFrames),
      resend(resendSink),
      resendEnabled(setup.resend),
      sensorWidth(setup.sensorWidth),
      sensorHeight(setup.sensorHeight),
      payloadSize(gvsp::PayloadSize(setup.packetSize))
{
}

void cTcGvspAssembler::SetPacketSize(uint32_t packetSize)
{
    payloadSize = gvsp::PayloadSize(packetSize);
}

void cTcGvspAssembler::SetTimestampFrequency(uint64_t ticksPerSecond)
{
    double perTick = ticksPerSecond == 0 ? 1000.0 : 1000.0 / static_cast<double>(ticksPerSecond);
    millisecondsPerTick.store(perTick, std::memory_order_relaxed);
}

// ---- One packet -----------------------------------------------------------

void cTcGvspAssembler::Packet(const uint8_t* datagram, uint32_t length)
{
    gvsp::Header header;
    if (!gvsp::ReadHeader(datagram, length, header))
        return;
    ++stats.packetsReceived;
    packetSeen = true;
    // Block id 0 marks a free tracker, so such a block cannot be assembled.
    if (header.status != 0 || header.blockId == 0)
        return;
    // Refused before it can open a block: a packet no image is made of must
    // not take a pending frame.
    if (header.format != gvsp::kLeader && header.format != gvsp::kData &&
        header.format != gvsp::kTrailer) {
        ++stats.packetsErroneous;
        return;
    }
    sTcBlockTracker& tracker = trackers[header.blockId % kTrackers];
    if (IsStale(tracker, header.blockId))
        return;
    AgePredecessors(header.blockId);
    bool goOn;
    if (tracker.blockId == header.blockId) {
        if (tracker.closed)
            return;
        goOn = Continue(tracker, header.packetId);
    } else {
        goOn = Begin(tracker, header.blockId, header.packetId);
    }
    if (!goOn || tracker.closed)
        return;
    bool accepted =
        Apply(tracker, header, datagram + gvsp::kHeaderSize, length - gvsp::kHeaderSize);
    Conclude(tracker, accepted);
}

// A late packet of a block older than the one its tracker holds open (in
// 16-bit serial order) would otherwise give that newer frame up.
bool cTcGvspAssembler::IsStale(const sTcBlockTracker& tracker, uint16_t blockId) const
{
    if (tracker.blockId == 0 || tracker.closed)
        return false;
    auto behind = static_cast<uint16_t>(tracker.blockId - blockId);
    return behind >= 1 && behind <= 32767;
}

// The three blocks before this one, each only while its tracker still holds
// that very block (after a wrap, block 1's predecessors are 65535, 65534
// and 65533).
void cTcGvspAssembler::AgePredecessors(uint16_t blockId)
{
    for (uint32_t distance = 1; distance <= kPredecessors; ++distance) {
        uint16_t older = BlockBefore(blockId, distance);
        sTcBlockTracker& tracker = trackers[older % kTrackers];
        if (tracker.blockId != older || !tracker.frame)
            continue;
        if (tracker.closed)
            GiveUp(tracker);
        else if (!tracker.overtaken)
            Overtake(tracker);
        else if (++tracker.age > kMaxAge)
            GiveUp(tracker);
    }
}

// A newer block began: complete this one when all of it is in, else count
// (and ask for) what is still missing at its end.
void cTcGvspAssembler::Overtake(sTcBlockTracker& tracker)
{
    // Without the leader nothing says the block is whole.
    if (tracker.leaderSeen && tracker.receivedBytes == tracker.expectedBytes) {
        CompleteOvertaken(tracker);
        return;
    }
    if (tracker.expectedPackets > tracker.lastPacket + 1) {
        uint32_t first = tracker.lastPacket + 1;
        uint32_t last = tracker.expectedPackets - 1;
        uint32_t gap = last - first + 1;
        // Ids a scan listed already were counted then.
        tracker.missing += gap - tracker.missingList.CountIn(first, last);
        if (gap <= kMaxGap && tracker.missing < kMaxMissing && resendEnabled) {
            ListMissing(tracker, first, last);
            SendRequests(tracker);
        }
    }
    tracker.overtaken = true;
    tracker.age = 1;
}

// A packet of the block the tracker holds open. True: apply it.
bool cTcGvspAssembler::Continue(sTcBlockTracker& tracker, uint32_t packetId)
{
    tracker.idleTicks = 0;
    if (packetId > tracker.lastPacket && !tracker.overtaken)
        return ContinueInSequence(tracker, packetId);
    // Without resends nothing at or below the last id is awaited: a
    // duplicate must not count its bytes twice.
    if (!resendEnabled)
        return tracker.overtaken;
    // A requested packet, or a duplicate.
    return TakeOffList(tracker, packetId);
}

bool cTcGvspAssembler::ContinueInSequence(sTcBlockTracker& tracker, uint32_t packetId)
{
    uint32_t last = tracker.lastPacket;
    tracker.lastPacket = packetId;
    if (packetId - last > 1) {
        // Ids a scan listed already were counted as missing then.
        uint32_t gap = packetId - last - 1 - tracker.missingList.CountIn(last + 1, packetId - 1);
        if (gap > 0) {
            tracker.missing += gap;
            if (gap > kMaxGap || !resendEnabled || tracker.missing >= kMaxMissing ||
                tracker.requested >= kMaxRequested) {
                GiveUp(tracker);
                return false;
            }
            ListMissing(tracker, last + 1, packetId - 1);
        }
    }
    // The tail a scan asked for comes in order.
    TakeOffList(tracker, packetId);
    return true;
}

// The first packet of a block in this tracker. True: apply it.
bool cTcGvspAssembler::Begin(sTcBlockTracker& tracker, uint16_t blockId, uint32_t packetId)
{
    if (tracker.frame)
        GiveUp(tracker);
    tracker.Clear(blockId);
    if (packetId == 0) {
        if (BindPending(tracker))
            return true;
        tracker.closed = true; // no frame pending: the image is not collected
        return false;
    }
    // The leader was lost.
    if (!resendEnabled || packetId > kMaxLostLeaderId) {
        ++stats.framesDropped;
        if (resendEnabled)
            stats.packetsMissed += packetId - 1;
        tracker.closed = true;
        return false;
    }
    if (!BindPending(tracker)) {
        tracker.closed = true;
        return false;
    }
    tracker.missing = packetId;
    tracker.lastPacket = packetId;
    ListMissing(tracker, 0, packetId - 1);
    return true;
}

bool cTcGvspAssembler::BindPending(sTcBlockTracker& tracker)
{
    sTcFrame* frame = nullptr;
    uint32_t slot = 0;
    if (pending.Pop(frame, slot, false).Failed())
        return false;
    tracker.frame = frame;
    tracker.slot = slot;
    frame->FrameCount = tracker.blockId;
    frame->ImageSize = 0;
    frame->AncillarySize = 0;
    return true;
}

// True when the packet was listed as missing (whichever way it arrives).
bool cTcGvspAssembler::TakeOffList(sTcBlockTracker& tracker, uint32_t packetId)
{
    if (tracker.missingList.Empty() || !tracker.missingList.Remove(packetId))
        return false;
    if (tracker.missing > 0)
        --tracker.missing;
    tracker.recovered = true;
    ++stats.packetsResent;
    return true;
}

void cTcGvspAssembler::ListMissing(sTcBlockTracker& tracker, uint32_t first, uint32_t last)
{
    tracker.requested += tracker.missingList.Add(first, last);
}

// After a packet was applied (or refused) to an open block.
void cTcGvspAssembler::Conclude(sTcBlockTracker& tracker, bool accepted)
{
    // A refused leader has handed the frame back already.
    if (tracker.closed)
        return;
    if (accepted && tracker.missing == 0 && tracker.leaderSeen && tracker.trailerSeen) {
        Complete(tracker);
        return;
    }
    if (resendEnabled && !tracker.overtaken)
        SendRequests(tracker);
}

// ---- Ends of a block -----------------------------------------------------

void cTcGvspAssembler::SendRequests(sTcBlockTracker& tracker)
{
    uint16_t blockId = tracker.blockId;
    stats.packetsRequested += tracker.missingList.RequestNew(
        [&](uint32_t first, uint32_t last) { resend.RequestResend(blockId, first, last); });
}

void cTcGvspAssembler::Complete(sTcBlockTracker& tracker)
{
    uint64_t received = tracker.receivedBytes;
    uint64_t expected = tracker.expectedBytes;
    bool recovered = tracker.recovered;
    tTcStatus result = tTcStatus::Success;
    if (received < expected)
        result = tracker.frame->ImageBufferSize < expected ? tTcStatus::BufferTooSmall
                                                           : tTcStatus::DataMissing;
    Finish(tracker, result);
    if (received == expected) {
        ++stats.framesCompleted;
        if (recovered)
            ++stats.framesRecovered;
        return;
    }
    Trace("got more or less than expected! %u > %u", static_cast<unsigned>(received),
          static_cast<unsigned>(expected));
    ++stats.framesDropped;
    ++stats.packetsErroneous;
}

void cTcGvspAssembler::CompleteOvertaken(sTcBlockTracker& tracker)
{
    bool recovered = tracker.recovered;
    Finish(tracker, tTcStatus::Success);
    ++stats.framesCompleted;
    if (recovered)
        ++stats.framesRecovered;
}

void cTcGvspAssembler::GiveUp(sTcBlockTracker& tracker)
{
    stats.packetsMissed += tracker.missing;
    ++stats.framesDropped;
    Finish(tracker, tTcStatus::DataMissing);
}

void cTcGvspAssembler::Finish(sTcBlockTracker& tracker, tTcStatus result)
{
    sTcFrame* frame = tracker.frame;
    frame->Status = result.Code();
    frame->ImageSize =
        static_cast<uint32_t>(std::min<uint64_t>(tracker.receivedBytes, frame->ImageBufferSize));
    frame->AncillarySize = 0;
    HandBack(frame, tracker.slot);
    tracker.frame = nullptr;
    tracker.missingList.Clear();
    tracker.closed = true;
}

void cTcGvspAssembler::HandBack(sTcFrame* frame, uint32_t slot)
{
    // The ring holds more than a camera's slots: this cannot fail.
    if (done.Push(frame, slot).Failed())
        Report("done queue full: frame %p lost", static_cast<void*>(frame));
}

// ---- Scan, abort, reset --------------------------------------------------

void cTcGvspAssembler::OnScan()
{
    for (sTcBlockTracker& tracker : trackers) {
        if (!tracker.frame)
            continue;
        // Given up here without being counted.
        if (tracker.overtaken) {
            Finish(tracker, tTcStatus::DataMissing);
            continue;
        }
        if (packetSeen)
            continue;
        ++tracker.idleTicks;
        if (tracker.idleTicks > kMaxIdleScans) {
            Finish(tracker, tTcStatus::DataMissing);
        } else if (tracker.idleTicks >= kFirstTailRequest && resendEnabled && tracker.leaderSeen &&
                   tracker.expectedPackets > tracker.lastPacket + 2) {
            // The tail never came: ask for all of it (a trailer alone is not
            // worth asking for, so at least two ids).
            uint32_t added =
                tracker.missingList.Add(tracker.lastPacket + 1, tracker.expectedPackets - 1);
            tracker.requested += added;
            tracker.missing += added;
            SendRequests(tracker);
        }
    }
    packetSeen = false;
}

void cTcGvspAssembler::AbortAll()
{
    bool handedBack = false;
    for (sTcBlockTracker& tracker : trackers) {
        if (tracker.frame) {
            Finish(tracker, tTcStatus::Cancelled);
            handedBack = true;
        }
    }
    sTcFrame* frame = nullptr;
    uint32_t slot = 0;
    while (pending.Pop(frame, slot, false).Ok()) {
        frame->Status = tTcStatus::Cancelled.Code();
        frame->ImageSize = 0;
        frame->AncillarySize = 0;
        HandBack(frame, slot);
        handedBack = true;
    }
    // A wake after frames were handed back would outlive them and make a
    // later NextDone come back empty-handed.
    if (!handedBack)
        done.WakeWaiting();
}

void cTcGvspAssembler::Reset()
{
    for (sTcBlockTracker& tracker : trackers) {
        if (tracker.frame)
            Finish(tracker, tTcStatus::Cancelled);
        tracker.Clear(0);
    }
    stats = sTcStreamStats{};
    packetSeen = false;
    lastLeaderBlock = 0;
    lastLeaderTime = 0;
}
