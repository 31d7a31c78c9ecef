/*
 * Runs one camera stream on a packet-filter device: requests are packed into byte records, answers
 * unpacked into statuses, statistics and application frames. The constructor opens the device,
 * then a port whose number joins the adapter's MAC address in the stream key. Queue puts a record
 * on the outstanding list; NextDone takes the oldest, waits for its completion, fills in the frame
 * and hands the record to the finished list for reuse. One lock guards those lists and the counts
 * of sleeping and busy callers, statsLock the last good counters. Two free functions query a
 * device opened just for the call.
 */
#include "gige/filter/GigEFilter.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <linux/filter.h>
#include <new>
#include <sys/socket.h>

#include "capture/ImageFormat.h"
#include "core/SystemError.h"
#include "core/Trace.h"

namespace {

constexpr int32_t kPortId = 1;

// The records are plain byte arrays with no alignment promise, so words are copied rather than
// stored through a cast pointer. Bytes stay in host order; callers apply htonl where a field wants
// network order.
void Put32(uint8_t* at, uint32_t value)
{
    std::memcpy(at, &value, sizeof value);
}

void Put16(uint8_t* at, uint16_t value)
{
    std::memcpy(at, &value, sizeof value);
}

void Put64(uint8_t* at, uint64_t value)
{
    std::memcpy(at, &value, sizeof value);
}

uint32_t Get32(const uint8_t* at)
{
    uint32_t value = 0;
    std::memcpy(&value, at, sizeof value);
    return value;
}

// The device's status word, first in every answer but the version's.
tTcStatus FromStatusWord(uint32_t word)
{
    if (word == filter::kStatusSuccess)
        return tTcStatus::Success;
    if (word == filter::kStatusRefused)
        return tTcStatus::InternalFault;
    return tTcStatus::SystemFailure;
}

// A request's whole result: the device's own failure first, then the word.
tTcStatus Answered(tTcStatus made, const uint8_t* output)
{
    // The order matters: callers zero the output first, so after a request that was never made the
    // status word could still be 0 and would read as success.
    return made.Failed() ? made : FromStatusWord(Get32(output));
}

// The port only reserves the stream port number: a socket filter that
// keeps nothing spares the kernel queueing every stream packet twice.
tTcStatus DropEverything(int fd)
{
    // The filter's return value is the number of bytes to keep, so 0 discards the packet.
    static sock_filter keepNothing[] = {BPF_STMT(BPF_RET | BPF_K, 0)};
    sock_fprog program{1, keepNothing};
    if (setsockopt(fd, SOL_SOCKET, SO_ATTACH_FILTER, &program, sizeof program) != 0)
        return TcTranslateSocketError(errno);
    return tTcStatus::Success;
}

} // namespace

cTcGigEFilter::cTcGigEFilter(const uint8_t adapterMac[kTcMacSize], uint32_t hostAddress,
                             uint16_t number)
    : host(hostAddress)
{
    std::memcpy(adapter, adapterMac, kTcMacSize);
    // The device comes first: without one no port is made, and LocalPort then answers 0.
    Inherit(TcOpenFilterDevice(device));
    if (Status().Ok())
        Inherit(NewPort(number, port));
}

cTcGigEFilter::~cTcGigEFilter()
{
    if (!device)
        return;
    // The device writes into frame buffers until a request completes, and
    // the frame looper may be waiting on a record: neither may outlive it.
    AbortAll().Ignore();
    {
        cTcGuard guard(lock);
        // Unlike a wakeup, which releases a single sleeper, this stays set, so no NextDone caller
        // goes back to sleep during the drain.
        closing = true;
    }
    arrived.notify_all();
    for (;;) {
        std::unique_ptr<sRecord> record;
        {
            cTcWaitGuard guard(lock);
            if (outstanding.empty()) {
                // Nothing is outstanding, but a NextDone caller may still be filling a frame
                // (taken) or be on its way out of its wait (sleepers); both use this object's
                // members.
                while (taken != 0 || sleepers != 0)
                    returned.wait(guard);
                return;
            }
            record = std::move(outstanding.front());
            outstanding.pop_front();
        }
        // Waited for without the lock, and before the record is freed at the end of the round,
        // since the device writes into the record's output too.
        record->request.done.Wait(0).Ignore();
    }
}

// On failure `made` may still hold a port, so callers must go by the result and not by the
// pointer.
tTcStatus cTcGigEFilter::NewPort(uint16_t number, std::unique_ptr<cTcPort>& made)
{
    made.reset(new (std::nothrow) cTcPort(kPortId, adapter, number));
    if (!made)
        return tTcStatus::NoMemory;
    if (made->Status().Failed())
        return made->Status();
    return DropEverything(made->Handle());
}

// The key is built afresh for each request from the current port. After ChangePort to another
// number, requests no longer name a stream configured under the old one.
void cTcGigEFilter::WriteKey(uint8_t* input) const
{
    std::memcpy(input, adapter, kTcMacSize);
    Put16(input + kTcMacSize, LocalPort());
}

tTcStatus cTcGigEFilter::Keyed(uint32_t code, uint8_t* output, uint32_t outputSize)
{
    if (!device)
        return tTcStatus::Unplugged;
    uint8_t input[filter::kKeyedInput] = {};
    WriteKey(input);
    return Answered(device->Control(code, input, sizeof input, output, outputSize), output);
}

// ---- The device's stream ---------------------------------------------------

tTcStatus cTcGigEFilter::Configure(const sTcFilterConfig& config)
{
    if (!device)
        return tTcStatus::Unplugged;
    uint8_t input[filter::kConfigureInput] = {};
    std::memcpy(input + filter::kCfgAdapterMac, adapter, kTcMacSize);
    std::memcpy(input + filter::kCfgCameraMac, config.cameraMac, kTcMacSize);
    // Addresses are held in host order and the record wants them in network order; the ports below
    // stay in host order. Bytes not written here remain 0.
    Put32(input + filter::kCfgHostIp, htonl(host));
    Put32(input + filter::kCfgCameraIp, htonl(config.cameraAddress));
    Put16(input + filter::kCfgStreamPort, LocalPort());
    Put16(input + filter::kCfgControlPort, config.controlPort);
    Put32(input + filter::kCfgPacketSize, config.packetSize);
    input[filter::kCfgResend] = config.resend ? 1 : 0;
    Put32(input + filter::kCfgSensorWidth, config.sensorWidth);
    Put32(input + filter::kCfgSensorHeight, config.sensorHeight);
    uint8_t output[filter::kStatusOutput] = {};
    tTcStatus result = Answered(
        device->Control(filter::kConfigure, input, sizeof input, output, sizeof output), output);
    // A new stream counts from zero. After a failed configure the old counters stay, as they
    // remain the last good answer.
    if (result.Ok()) {
        cTcGuard guard(statsLock);
        saved = sTcStreamStats{};
        savedCauses = sTcStreamCauses{};
        bitDepth = config.sensorBitDepth;
    }
    return result;
}

tTcStatus cTcGigEFilter::Start()
{
    uint8_t output[filter::kStatusOutput] = {};
    return Keyed(filter::kStart, output, sizeof output);
}

tTcStatus cTcGigEFilter::Stop()
{
    return EndingRequest(filter::kStop);
}

// Does not go through Keyed because this request's input is 24 bytes, not 16; the key still leads
// it.
tTcStatus cTcGigEFilter::Unregister()
{
    if (!device)
        return tTcStatus::Unplugged;
    uint8_t input[filter::kUnregisterInput] = {};
    WriteKey(input);
    uint8_t output[filter::kStatusOutput] = {};
    return Answered(
        device->Control(filter::kUnregister, input, sizeof input, output, sizeof output), output);
}

bool cTcGigEFilter::IsBound()
{
    uint8_t output[filter::kBoundOutput] = {};
    return Keyed(filter::kBoundCheck, output, sizeof output).Ok() &&
           Get32(output + 4) == filter::kStateBound;
}

void cTcGigEFilter::SetTimestampFrequency(uint64_t ticksPerSecond)
{
    cTcGuard guard(statsLock);
    // Milliseconds per tick: 125,000,000 ticks per second give 0.000008, so an interval of
    // 5,000,000 ticks is reported as 40 ms. An unknown frequency of 0 avoids the division and
    // makes every interval 0.
    msPerTick = ticksPerSecond ? 1000.0f / static_cast<float>(ticksPerSecond) : 0.0f;
}

// The replacement is complete, filter included, before the old port is given up, so a failure
// leaves the present port and its membership in place.
tTcStatus cTcGigEFilter::ChangePort(uint16_t number)
{
    std::unique_ptr<cTcPort> made;
    if (tTcStatus result = NewPort(number, made); result.Failed())
        return result;
    if (joined)
        made->JoinGroup(group).Ignore(); // the old port's membership ends with it
    port = std::move(made);
    return tTcStatus::Success;
}

uint16_t cTcGigEFilter::LocalPort() const
{
    return port ? port->LocalPort() : 0;
}

tTcStatus cTcGigEFilter::JoinGroup(uint32_t address)
{
    if (!port)
        return tTcStatus::BadSequence;
    tTcStatus result = port->JoinGroup(address);
    if (result.Ok()) {
        group = address;
        joined = true;
    }
    return result;
}

tTcStatus cTcGigEFilter::LeaveGroup()
{
    if (!joined || !port)
        return tTcStatus::Success;
    // Cleared before the port is asked, so ChangePort does not join the group again even if
    // leaving fails.
    joined = false;
    return port->LeaveGroup(group);
}

// ---- Frames ----------------------------------------------------------------

tTcStatus cTcGigEFilter::Queue(sTcFrame* frame, uint32_t slot)
{
    // The frame and its buffers must stay valid until NextDone hands the frame back or the
    // destructor has finished, because the device writes into them. When the queue is full, memory
    // runs out or the device refuses, only the returned status tells.
    frame->Status = TcErrNone;
    if (!device) {
        frame->Status = TcErrInternalFault;
        return tTcStatus::Unplugged;
    }
    cTcGuard guard(lock);
    // Records being read by NextDone count as well. A new record is made only when the finished
    // list is empty, so this limit also bounds how many records ever exist.
    if (outstanding.size() + taken >= kMaxOutstanding)
        return tTcStatus::QueueFull;
    std::unique_ptr<sRecord> record;
    if (!finished.empty()) {
        record = std::move(finished.back());
        finished.pop_back();
    } else {
        record.reset(new (std::nothrow) sRecord);
        if (!record)
            return tTcStatus::NoMemory;
    }
    uint8_t* input = record->request.input;
    std::memset(input, 0, filter::kQueueInput);
    std::memset(record->request.output, 0, filter::kQueueOutput);
    WriteKey(input);
    Put64(input + filter::kQImage, reinterpret_cast<uintptr_t>(frame->ImageBuffer));
    Put32(input + filter::kQImageSize, frame->ImageBufferSize);
    Put64(input + filter::kQAncillary, reinterpret_cast<uintptr_t>(frame->AncillaryBuffer));
    Put32(input + filter::kQAncillarySize, frame->AncillaryBufferSize);
    record->frame = frame;
    record->slot = slot;
    // A reused record may still carry the completion of its last frame, which would end NextDone's
    // wait too early.
    record->request.done.Reset();
    // Issued under the lock, so the list keeps the device's order.
    tTcStatus issued = device->Submit(record->request);
    if (issued.Failed()) {
        // A refused request never sets `done`, so on the outstanding list it would block NextDone
        // and the destructor; it goes back for reuse instead.
        finished.push_back(std::move(record));
        return issued;
    }
    outstanding.push_back(std::move(record));
    arrived.notify_all();
    return tTcStatus::Success;
}

// Two results come back: the status tells whether the request itself worked, frame->Status what
// became of the image. An aborted frame can thus return Success with TcErrCancelled. The frame is
// null only when no record was taken.
tTcStatus cTcGigEFilter::NextDone(sTcFrame*& frame, uint32_t& slot)
{
    frame = nullptr;
    slot = 0;
    if (!device)
        return tTcStatus::Unplugged;
    std::unique_ptr<sRecord> record;
    {
        cTcWaitGuard guard(lock);
        ++sleepers;
        while (outstanding.empty() && wakeups == 0 && !closing)
            arrived.wait(guard);
        --sleepers;
        if (outstanding.empty()) {
            // When closing ended the wait there may be no wakeup to use up, and the count must not
            // drop below 0.
            if (wakeups != 0)
                --wakeups;
            returned.notify_all();
            return tTcStatus::Empty;
        }
        record = std::move(outstanding.front());
        outstanding.pop_front();
        ++taken;
    }
    frame = record->frame;
    slot = record->slot;
    uint32_t code = 0;
    // The wait runs without the lock, so Queue can add frames meanwhile; `taken` keeps the
    // destructor from finishing until this record is back.
    record->request.done.Wait(0, &code).Ignore();
    tTcStatus result = tTcStatus::FromCode(code);
    // Cleared first, so a cancelled or failed frame does not show the sizes of an earlier image.
    frame->ImageSize = 0;
    frame->AncillarySize = 0;
    if (result.Ok()) {
        const uint8_t* out = record->request.output;
        uint32_t completion = Get32(out + filter::kQStatus);
        // These three completions carry image data, whole or partial. Both partial ones end as
        // TcErrDataMissing, with the sizes and timestamp still filled in.
        bool copy = completion == filter::kFrameComplete || completion == filter::kFrameMissing ||
                    completion == filter::kFrameIncomplete;
        if (copy) {
            frame->TimestampHi = Get32(out + filter::kQTimeHigh);
            frame->TimestampLo = Get32(out + filter::kQTimeLow);
            // Never more than the buffers hold, whatever the device says.
            frame->ImageSize = std::min(Get32(out + filter::kQImageBytes), frame->ImageBufferSize);
            frame->AncillarySize =
                std::min(Get32(out + filter::kQAncillaryBytes), frame->AncillaryBufferSize);
            // Geometry only from an image the device took a leader for, in
            // a format the library knows; the queued geometry stays otherwise.
            if (TcFindImageFormat(Get32(out + filter::kQPixelFormat), frame->Format)) {
                frame->RegionX = Get32(out + filter::kQOffsetX);
                frame->RegionY = Get32(out + filter::kQOffsetY);
                frame->Width = Get32(out + filter::kQWidth);
                frame->Height = Get32(out + filter::kQHeight);
            }
            frame->FrameCount = Get32(out + filter::kQBlockId);
        }
        if (completion == filter::kFrameComplete)
            frame->Status = TcErrNone;
        else if (copy)
            frame->Status = TcErrDataMissing;
        else if (completion == filter::kFrameAborted)
            frame->Status = TcErrCancelled;
        else if (completion == filter::kFrameTooLarge)
            frame->Status = TcErrBufferTooSmall;
        else if (completion == filter::kFrameUnknownFormat)
            frame->Status = TcErrInvalidSetup;
        else
            frame->Status = TcErrInternalFault;
    } else if (result == tTcStatus::BadSequence) {
        // A request that completes with BadSequence is reported to the caller as a bandwidth
        // problem, in the frame and in the result alike.
        frame->Status = TcErrBandwidth;
        result = tTcStatus::Bandwidth;
    } else {
        frame->Status = TcErrInternalFault;
    }
    {
        // Both changes happen under one lock, so Queue finds the record ready for reuse as soon as
        // its place is free.
        cTcGuard guard(lock);
        finished.push_back(std::move(record));
        --taken;
    }
    returned.notify_all();
    return result;
}

tTcStatus cTcGigEFilter::AbortAll()
{
    return EndingRequest(filter::kAbort);
}

// Shared by Stop and AbortAll. The wake-up follows even when the request failed, so a caller
// asleep in NextDone with no frames queued still gets Empty.
tTcStatus cTcGigEFilter::EndingRequest(uint32_t code)
{
    uint8_t output[filter::kStatusOutput] = {};
    tTcStatus result = Keyed(code, output, sizeof output);
    WakeNextDone();
    return result;
}

// Only a sleeper with nothing to take is woken: outstanding requests are
// handed back through their own completion.
void cTcGigEFilter::WakeNextDone()
{
    {
        cTcGuard guard(lock);
        if (!outstanding.empty() || sleepers == 0)
            return;
        // One wakeup releases one sleeper: with two asleep, a Stop makes this 1, both wake, the
        // first takes it to 0 and returns Empty, the second sleeps on.
        ++wakeups;
    }
    arrived.notify_all();
}

void cTcGigEFilter::GetStats(sTcStreamStats& stats)
{
    uint8_t out[filter::kStatisticsOutput] = {};
    tTcStatus result = Keyed(filter::kStatistics, out, sizeof out);
    // Taken only after the device has answered, so a slow request does not hold up other users of
    // the counters.
    cTcGuard guard(statsLock);
    if (result.Ok()) {
        saved.packetsResent = Get32(out + filter::kStResent);
        saved.packetsRequested = Get32(out + filter::kStRequested);
        saved.packetsReceived = Get32(out + filter::kStReceived);
        saved.packetsMissed = Get32(out + filter::kStMissed);
        saved.packetsErroneous = Get32(out + filter::kStErroneous);
        saved.framesDropped = Get32(out + filter::kStDropped);
        saved.framesCompleted = Get32(out + filter::kStCompleted);
        saved.framesRecovered = Get32(out + filter::kStRecovered);
        saved.frameInterval = static_cast<float>(Get32(out + filter::kStIntervalTicks)) * msPerTick;
    }
    // Words 8 and 9 stay the caller's.
    uint32_t unused[2] = {stats.unused[0], stats.unused[1]};
    stats = saved;
    stats.unused[0] = unused[0];
    stats.unused[1] = unused[1];
}

// As the statistics: the last good answer when the device fails one; a
// device that does not count causes never answers, so they stay 0.
void cTcGigEFilter::GetCauses(sTcStreamCauses& causes)
{
    uint8_t out[filter::kCausesOutput] = {};
    tTcStatus result = Keyed(filter::kCauses, out, sizeof out);
    cTcGuard guard(statsLock);
    if (result.Ok()) {
        uint32_t* const counts[] = {&savedCauses.hostDropped, &savedCauses.recovered,
                                    &savedCauses.givenUp,     &savedCauses.late,
                                    &savedCauses.duplicate,   &savedCauses.reordered,
                                    &savedCauses.wrongSender};
        // Starts behind the status word; seven causes of 4 bytes then end at 32, the size of the
        // answer. The order of the pointers above must match the device's.
        uint32_t offset = 4;
        for (uint32_t* count : counts) {
            *count = Get32(out + offset);
            offset += 4;
        }
    }
    causes = savedCauses;
}

// ---- Without a stream ------------------------------------------------------

bool TcIsDriverBound(const uint8_t adapterMac[kTcMacSize])
{
    std::unique_ptr<pTcFilterDevice> device;
    if (TcOpenFilterDevice(device).Failed() || !device)
        return false;
    uint8_t input[filter::kKeyedInput] = {};
    // No stream is involved, so the port part of the key stays 0.
    std::memcpy(input, adapterMac, kTcMacSize);
    uint8_t output[filter::kBoundOutput] = {};
    return Answered(
               device->Control(filter::kBoundCheck, input, sizeof input, output, sizeof output),
               output)
               .Ok() &&
           Get32(output + 4) == filter::kStateBound;
}

bool TcDriverVersion(uint32_t& major, uint32_t& minor)
{
    major = 0;
    minor = 0;
    std::unique_ptr<pTcFilterDevice> device;
    if (TcOpenFilterDevice(device).Failed() || !device)
        return false;
    uint8_t input[filter::kVersionInput] = {};
    uint8_t output[filter::kVersionOutput] = {};
    // This answer has no status word, so Answered must not be used: a major version of 1 would
    // read as SystemFailure. If the request fails the versions stay 0, yet the result is true, as
    // a device was opened.
    if (device->Control(filter::kVersion, input, sizeof input, output, sizeof output).Ok()) {
        major = Get32(output);
        minor = Get32(output + 4);
    }
    return true;
}
