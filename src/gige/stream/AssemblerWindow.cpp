// The assembler's reorder window: a gap is listed when it is seen but asked
// for only once it is due, so that a packet merely overtaken by its
// neighbours fills it without a request. Due means kReorderPackets further
// packets of its block came, or kReorderTime passed; the trailer, a newer
// block and the scan make every gap of a block due at once (Assembler.cpp).
#include <algorithm>

#include "gige/stream/Assembler.h"

pTcStreamClock::tTime cTcGvspAssembler::Now()
{
    return clock ? clock->Now() : std::chrono::steady_clock::now();
}

// Notes when the block's earliest gap not yet asked for falls due, by
// count for the packet path and by time for the receiver's wait.
void cTcGvspAssembler::NoteWaiting(sTcBlockTracker& tracker)
{
    sTcGapSeen earliest;
    if (!tracker.missingList.EarliestUnrequested(earliest)) {
        SetDueAtArrival(tracker, UINT32_MAX);
        return;
    }
    SetDueAtArrival(tracker, earliest.arrivals + kReorderPackets);
    dueTime = std::min(dueTime, earliest.at + kReorderTime);
}

void cTcGvspAssembler::SetDueAtArrival(sTcBlockTracker& tracker, uint32_t arrivals)
{
    const bool waited = tracker.dueAtArrival != UINT32_MAX;
    const bool waits = arrivals != UINT32_MAX;
    tracker.dueAtArrival = arrivals;
    if (waits && !waited)
        ++waitingBlocks;
    if (waited && !waits && --waitingBlocks == 0)
        dueTime = pTcStreamClock::tTime::max(); // no wake-up for nothing
}

void cTcGvspAssembler::SendDue(sTcBlockTracker& tracker, pTcStreamClock::tTime now)
{
    const uint16_t blockId = tracker.blockId;
    const uint32_t arrivals = tracker.arrivals;
    auto isDue = [&](const sTcGapSeen& seen) {
        return arrivals - seen.arrivals >= kReorderPackets || now - seen.at >= kReorderTime;
    };
    stats.packetsRequested += tracker.missingList.RequestWhere(
        isDue, [&](uint32_t first, uint32_t last) { resend.RequestResend(blockId, first, last); });
    NoteWaiting(tracker);
}

void cTcGvspAssembler::RequestOverdue()
{
    constexpr auto kNone = pTcStreamClock::tTime::max();
    if (dueTime == kNone)
        return;
    const pTcStreamClock::tTime now = Now();
    if (now < dueTime)
        return;
    // Found again from the gaps still waiting after this round.
    dueTime = kNone;
    for (sTcBlockTracker& tracker : trackers)
        if (tracker.frame && !tracker.closed && tracker.dueAtArrival != UINT32_MAX)
            SendDue(tracker, now);
}

bool cTcGvspAssembler::NextDue(pTcStreamClock::tTime& at) const
{
    if (dueTime == pTcStreamClock::tTime::max())
        return false;
    at = dueTime;
    return true;
}
