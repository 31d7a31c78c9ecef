/*
 * Turns the datagrams of one camera stream into completed queue-frame requests. Submit ties each
 * request to a frame and pushes it to the pending queue; Run drains the ring into the assembler,
 * which fills those frames and returns them through the done queue, and CompleteFinished writes
 * the output records. Resend ranges pile up while the lock is held and go out once it is released.
 * Start must open the ring and the wake descriptor before the thread exists, and Stop must join
 * the thread before it closes the ring.
 */
#include "gige/filter/PacketRingStream.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "capture/ImageFormat.h"
#include "core/Trace.h"
#include "gige/filter/PacketRingResend.h"

namespace {

// Spaces the assembler's scans and also caps the poll, so a silent stream is still scanned.
constexpr std::chrono::milliseconds kScanPeriod{100};

// Copies in host byte order; memcpy leaves the offset free of any alignment rule.
void Put32(uint8_t* record, uint32_t offset, uint32_t value)
{
    memcpy(record + offset, &value, sizeof value);
}

// What a frame's format holds until the assembler takes a leader for it.
constexpr eTcImageFormat kNoLeaderYet = 0xFFFFFFFF;

// The frame keeps the library's format only; any code of that format reads
// back to it. 0 (no code) for a frame that never took a leader.
uint32_t PixelCode(eTcImageFormat format)
{
    switch (format) {
    case TcFmtMono8:
        return 0x01080001;
    case TcFmtMono16:
        return 0x01100003;
    case TcFmtBayer8:
        return 0x01080008;
    case TcFmtBayer16:
        return 0x0110000C;
    case TcFmtRgb24:
        return 0x02180014;
    case TcFmtRgb48:
        return 0x02300018;
    case TcFmtYuv411:
        return 0x020C001E;
    case TcFmtYuv422:
        return 0x0210001F;
    case TcFmtYuv444:
        return 0x02180020;
    case TcFmtBgr24:
        return 0x02180015;
    case TcFmtRgba32:
        return 0x02200016;
    case TcFmtBgra32:
        return 0x02200017;
    default:
        return 0;
    }
}

// Frames given up with packets missing complete as "packets missing";
// frames the camera's image would overflow as "does not fit".
uint32_t CompletionOf(uint32_t frameStatus)
{
    if (frameStatus == tTcStatus::Success.Code())
        return filter::kFrameComplete;
    if (frameStatus == tTcStatus::Cancelled.Code())
        return filter::kFrameAborted;
    if (frameStatus == tTcStatus::BufferTooSmall.Code())
        return filter::kFrameTooLarge;
    if (frameStatus == tTcStatus::DataMissing.Code())
        return filter::kFrameMissing;
    if (frameStatus == tTcStatus::InvalidSetup.Code())
        return filter::kFrameUnknownFormat;
    // Any code not listed above ends here, and FillOutput then reports the status alone.
    return filter::kFrameIncomplete;
}

} // namespace

cTcRingStream::cTcRingStream(const sTcRingStreamConfig& streamConfig) : config(streamConfig)
{
    // If both queues failed, the error of the pending one is kept.
    status = pending.Status().Failed() ? pending.Status() : done.Status();
    cTcGuard guard(mutex);
    assembler.reset(new (std::nothrow) cTcGvspAssembler(pending, done, *this, config.setup));
    if (!assembler)
        status = tTcStatus::NoMemory;
    else // the statistics carry the interval in time-stamp ticks
        assembler->SetTimestampFrequency(1000);
    resends.reserve(64);
    // The capacity reserved here is also the limit CompleteFinished checks before it keeps an
    // entry.
    spare.reserve(kSpareEntries);
}

cTcRingStream::~cTcRingStream()
{
    Stop();
}

tTcStatus cTcRingStream::Start()
{
    if (Running())
        return tTcStatus::Success;
    // A new descriptor starts at zero, so a wake-up left unread by an earlier Stop cannot carry
    // over. It is non-blocking so that the read in Run can never hold up the thread.
    wakeFd.reset(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!wakeFd)
        return tTcStatus::SystemFailure;
    if (tTcStatus opened = ring.Open(config.interfaceIndex, config.match, config.setup.packetSize);
        opened.Failed())
        return opened;
    {
        cTcGuard guard(mutex);
        assembler->ClearPacketSeen();
    }
    // Cleared before the thread is created: after an earlier Stop the flag is still set, and Run
    // would leave its loop at once.
    stopping = false;
    try {
        thread = std::thread([this] { Run(); });
    } catch (...) {
        // The thread object stays unjoinable when its constructor throws, so Running() remains
        // false and Start can be tried again.
        ring.Close();
        return tTcStatus::Resources;
    }
    return tTcStatus::Success;
}

void cTcRingStream::Stop()
{
    if (thread.joinable()) {
        // Set before the wake-up: the other way round, the thread could take the wake-up, find the
        // flag clear and go back to waiting for up to a scan period.
        stopping = true;
        Wake();
        thread.join();
    }
    {
        cTcGuard guard(mutex);
        // Collects the drops since the last scan while the ring is still open.
        hostDropped += ring.TakeDrops();
    }
    ring.Close();
    // Also runs when no thread was started, so requests submitted before a Start are completed
    // too.
    Abort();
}

void cTcRingStream::Wake()
{
    // An eventfd takes an 8-byte value and adds it to its counter; the descriptor then polls
    // readable until Run reads it.
    uint64_t one = 1;
    if (write(wakeFd.get(), &one, sizeof one) < 0)
        Report("ring stream: wake-up lost");
}

tTcStatus cTcRingStream::Submit(sTcFilterRequest& request)
{
    uint64_t image = 0;
    uint32_t imageSize = 0;
    memcpy(&image, request.input + filter::kQImage, sizeof image);
    memcpy(&imageSize, request.input + filter::kQImageSize, sizeof imageSize);
    // A null image is accepted only together with a size of zero.
    if (image == 0 && imageSize != 0)
        return tTcStatus::BadParameter;
    cTcGuard guard(mutex);
    std::unique_ptr<sEntry> entry;
    if (spare.empty()) {
        entry.reset(new (std::nothrow) sEntry);
        if (!entry)
            return tTcStatus::NoMemory;
    } else {
        // A reused entry is reset to its defaults: a finished flag left from its last use would
        // complete the new request at once.
        entry = std::move(spare.back());
        spare.pop_back();
        *entry = sEntry{};
    }
    entry->request = &request;
    entry->frame.ImageBuffer = reinterpret_cast<void*>(static_cast<uintptr_t>(image));
    entry->frame.ImageBufferSize = imageSize;
    entry->frame.Format = kNoLeaderYet;
    // Leads from a frame in the done queue back to its entry. The pointer stays valid while the
    // entry moves between lists, as only its unique_ptr moves.
    entry->frame.Context[0] = entry.get();
    memset(request.output, 0, sizeof request.output);
    request.done.Reset();
    // Listed before the assembler can see it, so it completes in order.
    if (tTcStatus pushed = pending.Push(&entry->frame, 0); pushed.Failed())
        return tTcStatus::QueueFull;
    // The lock has been held since before the push, so the thread cannot hand the frame back
    // before it is listed.
    outstanding.push_back(std::move(entry));
    return tTcStatus::Success;
}

void cTcRingStream::Abort()
{
    cTcGuard guard(mutex);
    if (!assembler)
        return;
    // Open blocks come back in tracker order, then the pending frames; CompleteFinished restores
    // the order of issue.
    assembler->AbortAll();
    CompleteFinished();
    if (!outstanding.empty())
        Report("ring stream: %zu requests left after an abort", outstanding.size());
}

sTcStreamStats cTcRingStream::Stats()
{
    cTcGuard guard(mutex);
    return assembler ? assembler->Stats() : sTcStreamStats{};
}

// Other senders never reach the ring: its kernel filter takes only the
// camera's datagrams.
sTcStreamCauses cTcRingStream::Causes()
{
    cTcGuard guard(mutex);
    sTcStreamCauses causes = assembler ? assembler->Causes() : sTcStreamCauses{};
    // The assembler never sees frames the ring dropped. This count is brought up to date at scans
    // and at Stop, so it can lag in between.
    causes.hostDropped = hostDropped;
    return causes;
}

// ---- Thread --------------------------------------------------------------

void cTcRingStream::Run()
{
    pthread_setname_np(pthread_self(), "GvRing");
    using namespace std::chrono;
    auto lastScan = steady_clock::now();
    std::vector<sResend> taken;
    taken.reserve(64);
    pollfd watched[2] = {{ring.Fd(), POLLIN, 0}, {wakeFd.get(), POLLIN, 0}};
    int waitMs = static_cast<int>(kScanPeriod.count());
    while (!stopping.load()) {
        // The result is not needed: data, a wake-up and a timeout all lead to the same pass below.
        poll(watched, 2, waitMs);
        if (watched[1].revents & POLLIN) {
            uint64_t count = 0;
            if (read(wakeFd.get(), &count, sizeof count) < 0)
                count = 0; // nothing to take after all
        }
        {
            cTcGuard guard(mutex);
            // Drained before the scan, so packets already waiting in the ring count before a block
            // is judged idle or given up.
            ring.Drain(*this);
            // Every 100 ms however busy the ring is: the give-ups must not wait.
            auto now = steady_clock::now();
            if (now - lastScan >= kScanPeriod) {
                assembler->OnScan();
                hostDropped += ring.TakeDrops(); // a call per scan, not per block
                lastScan = now;
            }
            assembler->RequestOverdue();
            // Comes after the drain and the scan, since both can hand frames back.
            CompleteFinished();
            // Leaves the emptied vector of the last pass in its place, so the two buffers
            // alternate and keep their capacity.
            taken.swap(resends);
            waitMs = WaitMs(lastScan);
        }
        SendResends(taken);
        taken.clear();
    }
}

int cTcRingStream::WaitMs(std::chrono::steady_clock::time_point lastScan)
{
    using namespace std::chrono;
    auto now = steady_clock::now();
    auto wake = lastScan + kScanPeriod;
    if (pTcStreamClock::tTime due; assembler->NextDue(due))
        wake = std::min(wake, due);
    // Rounded up so that poll does not return before the time is reached: 12.3 ms left gives 13. A
    // time already past gives 1, as a negative timeout would make poll wait forever.
    auto left = ceil<milliseconds>(wake - now).count();
    return left < 1 ? 1 : static_cast<int>(left);
}

void cTcRingStream::Datagram(const uint8_t* payload, uint32_t length)
{
    // A datagram too short for a header is dropped here and does not reach the packet statistics.
    if (length >= gvsp::kHeaderSize)
        assembler->Packet(payload, length);
}

void cTcRingStream::RequestResend(uint16_t blockId, uint32_t firstPacket, uint32_t lastPacket)
{
    // The controller's queue is below this lock: sent after it is let go.
    resends.push_back({blockId, firstPacket, lastPacket});
}

void cTcRingStream::SendResends(const std::vector<sResend>& taken)
{
    // Both ends are included: a jump from packet 4 to packet 8 lists 5 to 7 as missing.
    for (const sResend& resend : taken)
        TcRouteRingResend(config.controlPort, resend.blockId, resend.first, resend.last);
}

void cTcRingStream::CompleteFinished()
{
    sTcFrame* frame = nullptr;
    uint32_t slot = 0;
    // Only marks entries. If the second of three requests comes back first, it stays listed until
    // the first is finished, and then both complete in one pass.
    while (done.Pop(frame, slot, false).Ok())
        static_cast<sEntry*>(frame->Context[0])->finished = true;
    while (!outstanding.empty() && outstanding.front()->finished) {
        std::unique_ptr<sEntry> entry = std::move(outstanding.front());
        outstanding.pop_front();
        FillOutput(*entry);
        // The last touch of the request: its owner may reuse it at once.
        entry->request->done.Set(tTcStatus::Success.Code());
        // Staying within the capacity keeps the vector from growing; an entry beyond it is freed.
        if (spare.size() < spare.capacity())
            spare.push_back(std::move(entry));
    }
}

void cTcRingStream::FillOutput(const sEntry& entry)
{
    const sTcFrame& frame = entry.frame;
    uint8_t* output = entry.request->output;
    // Cleared first, so a frame that returns early below shows zeros in every field but the
    // status.
    memset(output, 0, filter::kQueueOutput);
    uint32_t completion = CompletionOf(frame.Status);
    Put32(output, filter::kQStatus, completion);
    // A frame with packets missing still reports its size and geometry, so the caller can use the
    // partial image.
    if (completion != filter::kFrameComplete && completion != filter::kFrameMissing)
        return;
    Put32(output, filter::kQTimeHigh, frame.TimestampHi);
    Put32(output, filter::kQTimeLow, frame.TimestampLo);
    Put32(output, filter::kQImageBytes, std::min(frame.ImageSize, frame.ImageBufferSize));
    Put32(output, filter::kQAncillaryBytes, 0);
    Put32(output, filter::kQPixelFormat, PixelCode(frame.Format));
    Put32(output, filter::kQOffsetX, frame.RegionX);
    Put32(output, filter::kQOffsetY, frame.RegionY);
    Put32(output, filter::kQWidth, frame.Width);
    Put32(output, filter::kQHeight, frame.Height);
    // The assembler stored the block id in this field when it bound the frame to a block.
    Put32(output, filter::kQBlockId, frame.FrameCount);
}
