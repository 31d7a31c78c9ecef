#include "gige/stream/Assembler.h"

#include <algorithm>

#include "core/Trace.h"

namespace {

// Limits of the packet rules; how many ids a block may miss is its budget.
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
      clock(setup.clock),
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
    if (IsStale(tracker, header.blockId)) {
        ++causes.late;
        return;
    }
    AgePredecessors(header.blockId);
    bool goOn;
    if (tracker.blockId == header.blockId) {
        if (tracker.closed) {
            if (tracker.collected)
                ++causes.late;
            return;
        }
        ++tracker.arrivals;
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
        else if (++tracker.age > Budget(tracker)) // its resends may still be on the way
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
        const uint32_t budget = Budget(tracker);
        if (gap <= budget && tracker.missing <= budget && resendEnabled)
            ListMissing(tracker, first, last);
    }
    // The next block has begun: whatever this one still lacks is lost, not
    // late, so every gap of it is asked for now.
    if (resendEnabled)
        SendRequests(tracker);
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
    if (!resendEnabled) {
        if (!tracker.overtaken)
            ++causes.duplicate;
        return tracker.overtaken;
    }
    // A late or requested packet, or a duplicate.
    if (TakeOffList(tracker, packetId))
        return true;
    ++causes.duplicate;
    return false;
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
            const uint32_t budget = Budget(tracker);
            if (gap > budget || !resendEnabled || tracker.missing > budget) {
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
    tracker.arrivals = 1;
    if (packetId == 0) {
        if (BindPending(tracker))
            return true;
        tracker.closed = true; // no frame pending: the image is not collected
        return false;
    }
    // The leader was lost.
    if (!resendEnabled || packetId > LeaderlessBudget()) {
        ++stats.framesDropped;
        if (resendEnabled)
            stats.packetsMissed += packetId - 1;
        // Lost to the application only when a frame was waiting for it.
        if (pending.Count() > 0)
            causes.givenUp += packetId;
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
    tracker.collected = true;
    frame->FrameCount = tracker.blockId;
    frame->ImageSize = 0;
    frame->AncillarySize = 0;
    return true;
}

// True when the packet was listed as missing (whichever way it arrives):
// asked for, it was recovered; not yet asked for, it was only late.
bool cTcGvspAssembler::TakeOffList(sTcBlockTracker& tracker, uint32_t packetId)
{
    bool requested = false;
    if (tracker.missingList.Empty() || !tracker.missingList.Remove(packetId, &requested))
        return false;
    if (tracker.missing > 0)
        --tracker.missing;
    if (!requested) {
        ++causes.reordered;
        return true;
    }
    tracker.recovered = true;
    ++stats.packetsResent;
    ++causes.recovered;
    return true;
}

void cTcGvspAssembler::ListMissing(sTcBlockTracker& tracker, uint32_t first, uint32_t last)
{
    tracker.missingList.Add(first, last, {tracker.arrivals, Now()});
    NoteWaiting(tracker);
}

uint32_t cTcGvspAssembler::Budget(const sTcBlockTracker& tracker) const
{
    if (tracker.expectedPackets == 0)
        return LeaderlessBudget();
    return std::max(kLeastBudget, tracker.expectedPackets / 4);
}

// Before its leader a block's size is unknown: the sensor's whole area at
// one byte per pixel, the smallest image that area can give, bounds what a
// lost leader may cost; without a sensor size, the least budget.
uint32_t cTcGvspAssembler::LeaderlessBudget() const
{
    if (sensorWidth == 0 || sensorHeight == 0 || payloadSize == 0)
        return kLeastBudget;
    uint64_t packets = (uint64_t{sensorWidth} * sensorHeight + payloadSize - 1) / payloadSize + 2;
    return static_cast<uint32_t>(std::max<uint64_t>(kLeastBudget, packets / 4));
}

// After a packet was applied (or refused) to an open block.
void cTcGvspAssembler::Conclude(sTcBlockTracker& tracker, bool accepted)
{
    // A refused leader has handed the frame back already.
    if (tracker.closed)
        return;
    // A newer block has begun: the camera sent this one's trailer, lost or
    // not, and all its bytes make it whole.
    const bool whole = tracker.missing == 0 && tracker.trailerSeen;
    const bool wholeOvertaken = tracker.overtaken && tracker.receivedBytes == tracker.expectedBytes;
    if (accepted && tracker.leaderSeen && (whole || wholeOvertaken)) {
        Complete(tracker);
        return;
    }
    if (!resendEnabled || tracker.overtaken)
        return;
    // Nothing comes after the trailer: a gap still open is lost, not late.
    if (tracker.trailerSeen)
        SendRequests(tracker);
    else if (tracker.arrivals >= tracker.dueAtArrival)
        SendDue(tracker, Now());
}

// ---- Ends of a block -----------------------------------------------------

void cTcGvspAssembler::SendRequests(sTcBlockTracker& tracker)
{
    uint16_t blockId = tracker.blockId;
    stats.packetsRequested += tracker.missingList.RequestNew(
        [&](uint32_t first, uint32_t last) { resend.RequestResend(blockId, first, last); });
    SetDueAtArrival(tracker, UINT32_MAX);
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
    Abandon(tracker);
}

void cTcGvspAssembler::Abandon(sTcBlockTracker& tracker)
{
    causes.givenUp += tracker.missing;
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
    SetDueAtArrival(tracker, UINT32_MAX);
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
        // Its gaps were asked for when it was overtaken, perhaps just before
        // this scan: the answers get a scan period to arrive. Given up then
        // without being counted in the statistics.
        if (tracker.overtaken) {
            if (tracker.scannedOvertaken)
                Abandon(tracker);
            tracker.scannedOvertaken = true;
            continue;
        }
        // A gap still in the window has waited long enough.
        if (resendEnabled)
            SendRequests(tracker);
        if (packetSeen)
            continue;
        ++tracker.idleTicks;
        if (tracker.idleTicks > kMaxIdleScans) {
            Abandon(tracker);
        } else if (tracker.idleTicks >= kFirstTailRequest && resendEnabled && tracker.leaderSeen &&
                   tracker.expectedPackets > tracker.lastPacket + 2) {
            // The tail never came: ask for all of it (a trailer alone is not
            // worth asking for, so at least two ids).
            tracker.missing += tracker.missingList.Add(tracker.lastPacket + 1,
                                                       tracker.expectedPackets - 1, {0, Now()});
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
    causes = sTcStreamCauses{};
    packetSeen = false;
    dueTime = pTcStreamClock::tTime::max();
    waitingBlocks = 0;
    lastLeaderBlock = 0;
    lastLeaderTime = 0;
}
