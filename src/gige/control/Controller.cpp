/*
 * Sends commands to a device one at a time and completes each with its answer, its refusal or the
 * end of its retries. A caller's thread fills a record and queues it under the lock; the
 * controller's thread moves it into current, sends it, waits on the port and the resend timer,
 * finishes it and serves the next. The queue and the settings are shared under the lock, while the
 * command in flight is handled without it. A heartbeat fills quiet periods. Once the device is
 * declared lost, running is false, the queue is emptied and new commands are refused.
 */
#include "gige/control/Controller.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstring>
#include <new>
#include <sched.h>

#include "core/Bytes.h"
#include "core/Trace.h"

namespace {

const uint8_t kNoAdapter[kTcMacSize] = {};

// A null pointer counts as no adapter, just like the zero address; the constructor then opens the
// port without naming one.
bool IsZeroMac(const uint8_t* mac)
{
    return !mac || std::memcmp(mac, kNoAdapter, kTcMacSize) == 0;
}

} // namespace

// Takes the address in host order. The result is in network order, so FromDevice can compare it
// directly with the source of a received datagram.
sockaddr_in TcGvcpEndpoint(uint32_t address)
{
    sockaddr_in endpoint{};
    endpoint.sin_family = AF_INET;
    endpoint.sin_addr.s_addr = htonl(address);
    endpoint.sin_port = htons(gvcp::kPort);
    return endpoint;
}

cTcGigEController::cTcGigEController(Mode controllerMode, const sockaddr_in* deviceAddress,
                                     const gvcp::Mac& deviceMac, const uint8_t* adapterMac,
                                     pTcGigEPnPObserver* lossObserver, uint32_t sourceAddress)
    : mode(controllerMode),
      device(deviceMac),
      observer(lossObserver),
      destination(deviceAddress ? *deviceAddress : TcGvcpEndpoint(INADDR_BROADCAST)),
      deviceSource(sourceAddress),
      port(!IsZeroMac(adapterMac) ? cTcPort(PortId, adapterMac, 0) : cTcPort(PortId, 0))
{
    SetName("GvCtrler");
    // Devices answer a broadcast from their own addresses, which never equal the destination.
    // FromDevice uses this flag to let such answers through in unicast mode.
    broadcastDestination = destination.sin_addr.s_addr == htonl(INADDR_BROADCAST);
    // This one record serves for every unicast heartbeat. It points at members of this object, and
    // its done stays null because nobody waits for it.
    heartbeatCommand.kind = eTcCommandKind::Register;
    heartbeatCommand.command = gvcp::kReadRegCmd;
    heartbeatCommand.answer = gvcp::kReadRegAck;
    heartbeatCommand.priority = 255;
    heartbeatCommand.count = 1;
    heartbeatCommand.addresses = &heartbeatAddress;
    heartbeatCommand.values = &heartbeatCell;
    heartbeatCommand.isHeartbeat = true;
    Inherit(port.Status());
    Inherit(resendTimer.Status());
    Inherit(heartbeatTimer.Status());
    Inherit(commandSignal.Status());
    Inherit(queue.Status());
}

cTcGigEController::~cTcGigEController()
{
    // The thread has to end while this object is still whole: OnStop is virtual and works with the
    // timers, the port and the queue, which are destroyed after this body.
    StopAndWait();
}

// ---- Caller side ---------------------------------------------------------

// A command refused here is dropped with its holder: an owned one is
// destroyed, a borrowed one is its caller's again.
tTcStatus cTcGigEController::Enqueue(cTcHeldCommand command)
{
    {
        cTcLockGuard guard(lock);
        // Tested under the lock that DeclareLost takes to empty the queue after clearing running.
        // A command pushed before that is finished there, a later one is refused, and no caller is
        // left waiting in between.
        if (!running || !enabled || stopRequested)
            return tTcStatus::Cancelled;
        if (tTcStatus result = queue.Push(std::move(command)); result.Failed())
            return result;
    }
    // A controller watching for the command finds it without the signal.
    // A live eventfd always takes a firing; one at its limit is still set.
    if (handOff.Queued())
        commandSignal.Fire().Ignore();
    return tTcStatus::Success;
}

// The caller keeps the record on its stack and waits until it is answered.
tTcStatus cTcGigEController::Submit(sTcGigECommand& command)
{
    cTcEvent done;
    // The event lives in this frame, so after a successful Enqueue there is no way out before it
    // is set. Code that takes a command off the queue or out of current must therefore finish it,
    // on failure too.
    command.done = &done;
    // Taken before Enqueue, so the time given to EndWait covers the queueing as well as the
    // answer.
    const auto queued = std::chrono::steady_clock::now();
    if (tTcStatus result = Enqueue(cTcHeldCommand::Borrowed(command)); result.Failed())
        return result;
    const std::chrono::nanoseconds watch = handOff.BeginWait();
    done.WaitSpinning(watch);
    handOff.EndWait(watch, std::chrono::steady_clock::now() - queued);
    // Looked at before the GVCP status, which is success for an answer that arrived but did not
    // fit. A maker answer of the wrong length has status success and internalResult Length, and
    // the caller gets Length.
    if (command.internalResult.Failed())
        return command.internalResult;
    return gvcp::StatusToInternal(command.status);
}

// Nobody waits: the controller owns the record from here on.
tTcStatus cTcGigEController::SubmitUnwaited(std::unique_ptr<sTcGigECommand> command)
{
    return Enqueue(cTcHeldCommand::Owned(std::move(command)));
}

tTcStatus cTcGigEController::ReadRegisters(const uint32_t* addresses, uint32_t* values,
                                           uint32_t& count)
{
    sTcGigECommand command;
    command.command = gvcp::kReadRegCmd;
    command.answer = gvcp::kReadRegAck;
    command.count = count;
    command.addresses = addresses;
    command.values = values;
    tTcStatus result = Submit(command);
    // Taken over on failure as well: 0 when the command was refused by Enqueue or got no answer,
    // and possibly fewer than asked when the device refused it part way.
    count = command.answered;
    return result;
}

tTcStatus cTcGigEController::WriteRegisters(const uint32_t* addresses, const uint32_t* values,
                                            uint32_t& count)
{
    sTcGigECommand command;
    command.command = gvcp::kWriteRegCmd;
    command.answer = gvcp::kWriteRegAck;
    command.count = count;
    command.addresses = addresses;
    command.values = const_cast<uint32_t*>(values); // only read for a write
    tTcStatus result = Submit(command);
    count = command.answered;
    return result;
}

// The buffer is written only once the answer has proved long enough and for the right address;
// after a failure it is as the caller left it.
tTcStatus cTcGigEController::ReadMemory(uint32_t address, uint8_t* buffer, uint32_t length)
{
    sTcGigECommand command;
    command.kind = eTcCommandKind::Memory;
    command.command = gvcp::kReadMemCmd;
    command.answer = gvcp::kReadMemAck;
    command.address = address;
    command.length = length;
    command.readBuffer = buffer;
    return Submit(command);
}

// The data is not copied into the record. The controller's thread reads it while building the
// datagram, which works because Submit does not return before the command is finished.
tTcStatus cTcGigEController::WriteMemory(uint32_t address, const uint8_t* data, uint32_t length)
{
    sTcGigECommand command;
    command.kind = eTcCommandKind::Memory;
    command.command = gvcp::kWriteMemCmd;
    command.answer = gvcp::kWriteMemAck;
    command.address = address;
    command.length = length;
    command.writeData = data;
    return Submit(command);
}

// Success means that the request was queued, not that it was sent or honoured. No answer code is
// set, so SendCurrent completes it right after sending, and its priority puts it ahead of ordinary
// commands, which have 0.
tTcStatus cTcGigEController::RequestResend(uint16_t blockId, uint32_t firstPacket,
                                           uint32_t lastPacket)
{
    std::unique_ptr<sTcGigECommand> command = TcNewCommand();
    if (!command)
        return tTcStatus::NoMemory;
    command->kind = eTcCommandKind::PacketResend;
    command->command = gvcp::kPacketResendCmd;
    command->priority = 128;
    command->blockId = blockId;
    command->firstPacket = firstPacket;
    command->lastPacket = lastPacket;
    return SubmitUnwaited(std::move(command));
}

tTcStatus cTcGigEController::MakerCommand(uint32_t parameter, const uint8_t* data,
                                          uint32_t dataLength, uint8_t* answer,
                                          uint32_t answerLength)
{
    bool withData = dataLength > 0;
    return SubmitMaker(withData ? gvcp::kMakerDataCmd : gvcp::kMakerCmd,
                       withData ? gvcp::kMakerDataAck : gvcp::kMakerAck, parameter, data,
                       dataLength, answer, answerLength);
}

tTcStatus cTcGigEController::MakerWrite(uint32_t parameter, const uint8_t* data,
                                        uint32_t dataLength)
{
    // Without an answer buffer TakeAnswer expects no answer data, so the answer is checked against
    // a length of 0.
    return SubmitMaker(gvcp::kMakerDataCmd, gvcp::kMakerDataAck, parameter, data, dataLength,
                       nullptr, 0);
}

tTcStatus cTcGigEController::SubmitMaker(uint16_t code, uint16_t answerCode, uint32_t parameter,
                                         const uint8_t* data, uint32_t dataLength, uint8_t* answer,
                                         uint32_t answerLength)
{
    sTcGigECommand command;
    command.kind = eTcCommandKind::Maker;
    command.command = code;
    command.answer = answerCode;
    command.parameter = parameter;
    try {
        // The payload is copied into the record, and running out of memory here becomes a status
        // instead of an exception leaving the controller.
        command.payload.assign(data, data + dataLength);
    } catch (const std::bad_alloc&) {
        return tTcStatus::NoMemory;
    }
    command.answerBuffer = answer;
    command.answerCapacity = answerLength;
    return Submit(command);
}

tTcStatus cTcGigEController::CustomCommand(uint16_t code, uint16_t answerCode, uint8_t flags,
                                           const uint8_t* payload, uint32_t payloadLength,
                                           uint8_t* answer, uint32_t answerCapacity,
                                           uint32_t* answerLength, uint16_t* gvcpStatus)
{
    auto fill = [&](sTcGigECommand& command) {
        command.kind = eTcCommandKind::Custom;
        command.command = code;
        command.answer = answerCode;
        command.flags = flags;
        command.answerBuffer = answer;
        command.answerCapacity = answerCapacity;
        try {
            command.payload.assign(payload, payload + payloadLength);
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    };
    // Without an answer code there is nothing to wait for, so the record goes on the heap and
    // outlives this call; that is also why fill copies the payload. answerLength and gvcpStatus
    // are not written on this path.
    if (answerCode == 0) {
        std::unique_ptr<sTcGigECommand> command = TcNewCommand();
        if (!command || !fill(*command))
            return tTcStatus::NoMemory;
        return SubmitUnwaited(std::move(command));
    }
    sTcGigECommand command;
    if (!fill(command))
        return tTcStatus::NoMemory;
    tTcStatus result = Submit(command);
    // Both outputs are filled in even when the command failed. One refused by Enqueue leaves both
    // at 0, so the returned status has to be looked at first.
    if (answerLength)
        *answerLength = command.answerLength;
    if (gvcpStatus)
        *gvcpStatus = command.status;
    return result;
}

// ---- Settings ------------------------------------------------------------

uint64_t cTcGigEController::RetryMargin() const
{
    // The time the retries of one command can take, plus a fixed reserve. The sum is made in 64
    // bits because retries may be any 32-bit number and the product could wrap. The caller holds
    // the lock.
    return uint64_t{retries} * kResendTimeout + kRetryMargin;
}

// The interval within [200, max(200, timeout - margin)].
uint32_t cTcGigEController::FittedInterval(uint64_t wanted) const
{
    // With a timeout of 3000 and a margin of 1000 the upper end is 2000, so 2500 becomes 2000 and
    // 50 becomes 200. With a timeout of 900 the upper end would be 0; it is raised to 200, since
    // std::clamp needs its bounds in order, and any wish then gives 200. The caller holds the
    // lock.
    uint64_t margin = RetryMargin();
    uint64_t upper = heartbeatTimeout > margin ? heartbeatTimeout - margin : 0;
    upper = std::max<uint64_t>(upper, kMinimumInterval);
    return static_cast<uint32_t>(std::clamp<uint64_t>(wanted, kMinimumInterval, upper));
}

void cTcGigEController::ApplyHeartbeatPeriodLocked()
{
    // The caller holds the lock. While an answer is awaited a running timer is left alone: when it
    // fires, OnHeartbeatTimer works with the new period. A stopped one is armed by ServeNext when
    // it finds the queue empty.
    if (heartbeatPeriod == 0)
        heartbeatTimer.Disarm();
    else if (!awaitingAnswer)
        heartbeatTimer.Arm(heartbeatPeriod).Ignore(); // a live timer takes any non-zero period
}

void cTcGigEController::SetRetries(uint32_t count)
{
    cTcLockGuard guard(lock);
    retries = count;
    // More retries need a longer timeout. With a margin of 1000 a timeout of 900 is raised to 1200
    // and the interval becomes 200, while a timeout of 3000 stays and gives 2000. If the margin
    // exceeds 32 bits, the capped timeout lies below it and the difference wraps, but
    // FittedInterval still returns 200.
    uint64_t margin = RetryMargin();
    if (heartbeatTimeout <= margin)
        heartbeatTimeout =
            static_cast<uint32_t>(std::min<uint64_t>(margin + kMinimumInterval, UINT32_MAX));
    heartbeatInterval = FittedInterval(heartbeatTimeout - margin);
    heartbeatPeriod = heartbeatInterval;
    ApplyHeartbeatPeriodLocked();
}

uint32_t cTcGigEController::Retries() const
{
    // Even a getter has to lock, because the settings may be changed from another thread; the cast
    // is needed as the method is const.
    cTcLockGuard guard(const_cast<cTcLocker&>(lock));
    return retries;
}

uint32_t cTcGigEController::SetHeartbeatTimeout(uint32_t timeout)
{
    cTcLockGuard guard(lock);
    // Only the period goes to 0, which stops the timer. heartbeatInterval keeps its value, so the
    // next non-zero timeout can start from it.
    if (timeout == 0) {
        heartbeatTimeout = 0;
        heartbeatPeriod = 0;
        ApplyHeartbeatPeriodLocked();
        return 0;
    }
    heartbeatTimeout = timeout;
    uint64_t margin = RetryMargin();
    // An interval shorter than the new timeout is kept as far as it fits; otherwise it is derived
    // from the timeout. With a margin of 1000 and an interval of 2000, a timeout of 5000 leaves
    // 2000, one of 2500 cuts it to 1500, and one of 1500 gives 500.
    if (heartbeatInterval == 0 || heartbeatInterval >= timeout) {
        if (timeout <= margin)
            heartbeatTimeout =
                static_cast<uint32_t>(std::min<uint64_t>(margin + kMinimumInterval, UINT32_MAX));
        heartbeatInterval = FittedInterval(heartbeatTimeout - margin);
    } else {
        heartbeatInterval = FittedInterval(heartbeatInterval);
    }
    // A heartbeat stopped by a timeout of 0 runs again.
    heartbeatPeriod = heartbeatInterval;
    ApplyHeartbeatPeriodLocked();
    return heartbeatTimeout;
}

// Returns the interval in effect, which differs from the one asked for when that lies outside the
// range the timeout and the retries allow.
uint32_t cTcGigEController::SetHeartbeatInterval(uint32_t interval)
{
    cTcLockGuard guard(lock);
    heartbeatInterval = FittedInterval(interval);
    heartbeatPeriod = heartbeatInterval;
    ApplyHeartbeatPeriodLocked();
    return heartbeatInterval;
}

uint32_t cTcGigEController::HeartbeatInterval() const
{
    cTcLockGuard guard(const_cast<cTcLocker&>(lock));
    return heartbeatInterval;
}

uint32_t cTcGigEController::HeartbeatTimeout() const
{
    cTcLockGuard guard(const_cast<cTcLocker&>(lock));
    return heartbeatTimeout;
}

void cTcGigEController::SetExpectedPrivilege(uint32_t privilege)
{
    cTcLockGuard guard(lock);
    expectedPrivilege = privilege;
}

// While this is off, Enqueue refuses commands and SendCurrent finishes those it is given without
// sending them. A command already in flight is not cut short.
void cTcGigEController::Enable(bool on)
{
    cTcLockGuard guard(lock);
    enabled = on;
}

bool cTcGigEController::IsEnabled() const
{
    cTcLockGuard guard(const_cast<cTcLocker&>(lock));
    return enabled;
}

// ---- Thread --------------------------------------------------------------

tTcStatus cTcGigEController::OnStart()
{
    SetPriority(TcPriorityTimeCritical).Ignore(); // best effort without the privilege
    // The first signaler that cannot be attached fails the start; OnStop tolerates those that were
    // never reached.
    for (pTcSignaler* signaler :
         std::initializer_list<pTcSignaler*>{&resendTimer, &heartbeatTimer, &commandSignal, &port})
        if (tTcStatus result = Attach(*signaler); result.Failed())
            return result;
    return pTcDrone::OnStart();
}

tTcStatus cTcGigEController::OnStop(tTcStatus code)
{
    resendTimer.Disarm();
    resendArmed = false;
    heartbeatTimer.Disarm();
    for (pTcSignaler* signaler :
         std::initializer_list<pTcSignaler*>{&resendTimer, &heartbeatTimer, &commandSignal, &port})
        Detach(*signaler).Ignore(); // one that never attached is simply not there
    // Nobody may be left waiting on a stopped controller.
    if (current) {
        // Finished directly, not through Complete, which for a heartbeat without an answer would
        // declare the device lost. Being stopped is no loss.
        awaitingAnswer = false;
        current.Finish(gvcp::kStatusNoMessage);
    }
    {
        cTcLockGuard guard(lock);
        queue.CompleteAll(gvcp::kStatusNoMessage);
    }
    return pTcDrone::OnStop(code);
}

void cTcGigEController::OnSignal(int32_t id)
{
    // A signal that comes while an answer is awaited can be dropped: the end of the command in
    // flight calls ServeNext, which finds whatever was queued.
    if (id != CommandSignalId || awaitingAnswer || !IsEnabled())
        return;
    burst = 0;
    ServeNext();
}

void cTcGigEController::OnTimer(int32_t id)
{
    // The heartbeat is skipped once the device is lost, but the resend timer is let through even
    // then, because OnResendTimer is the place that disarms it.
    if (id == ResendTimerId)
        OnResendTimer();
    else if (id == HeartbeatTimerId && running)
        OnHeartbeatTimer();
}

void cTcGigEController::OnPort(int32_t)
{
    sockaddr_in source{};
    uint32_t received = 0;
    // The datagram is read before current is looked at, so one that nobody waits for leaves the
    // socket instead of being there for the next command.
    if (port.ReceiveFrom(&source, receiveBuffer, sizeof receiveBuffer, received).Failed())
        return;
    if (!current)
        return;
    Trace("received %u bytes", received);
    if (received < gvcp::kHeaderSize)
        return;
    OnAnswer(receiveBuffer, received, source);
}

// Neighbours hear a broadcast too: in broadcast and loader modes only the
// device's own address (and port) as discovery last saw it answers for the
// device.
bool cTcGigEController::FromDevice(const sockaddr_in& source) const
{
    if (mode != ModeUnicast) {
        // A deviceSource of 0 matches no sender. In broadcast mode an IP configuration answer can
        // then still be accepted by IpConfigAnswerForDevice.
        sockaddr_in own = TcGvcpEndpoint(deviceSource);
        return deviceSource != 0 && source.sin_addr.s_addr == own.sin_addr.s_addr &&
               source.sin_port == own.sin_port;
    }
    if (broadcastDestination)
        return true;
    return source.sin_addr.s_addr == destination.sin_addr.s_addr &&
           source.sin_port == destination.sin_port;
}

// IP configuration is addressed by hardware address, and a device may answer
// it from an address other than the one discovery saw (it is being changed):
// in broadcast mode its answer counts when the block names the device.
bool cTcGigEController::IpConfigAnswerForDevice(const gvcp::AckHeader& header,
                                                const uint8_t* payload) const
{
    // Relies on current being set, which holds because OnAnswer gets here only while an answer is
    // awaited.
    if (mode != ModeBroadcast ||
        (header.answer != gvcp::kIpConfigReadAck && header.answer != gvcp::kIpConfigWriteAck) ||
        header.answer != current->answer)
        return false;
    gvcp::IpBlock block;
    return gvcp::ParseIpBlock(payload, header.length, block) && block.mac == device;
}

// ---- Serving commands ----------------------------------------------------

void cTcGigEController::ServeNext()
{
    cTcHeldCommand next;
    {
        cTcLockGuard guard(lock);
        // Ten commands may go in a row, then the signal brings the thread back through OnSignal,
        // which starts the count again: 25 queued resend requests go as 10, 10 and 5. Commands
        // without an answer call ServeNext again from SendCurrent, so the limit also bounds the
        // depth of the stack.
        if (burst > 9) {
            // Let answers, resend requests and timers in before the rest.
            if (!queue.Empty()) {
                commandSignal.Fire().Ignore();
                sched_yield();
            }
            return;
        }
        if (queue.Pop(next).Failed()) {
            // An empty queue is the point where a heartbeat timer that is not running gets
            // started.
            if (!heartbeatTimer.IsArmed() && heartbeatPeriod != 0)
                heartbeatTimer.Arm(heartbeatPeriod).Ignore();
            return;
        }
    }
    // The lock is released by now, as it has to be: SendCurrent takes it again through IsEnabled
    // and ServeNext.
    current = std::move(next);
    ++burst;
    SendCurrent();
}

uint32_t cTcGigEController::BuildDatagram(const sTcGigECommand& command)
{
    // An acknowledgement is requested when the command awaits an answer. A custom command can add
    // the flag itself without awaiting anything, as the broadcast keep-alive does.
    uint8_t flags = command.answer != 0 ? gvcp::kFlagAckRequired : 0;
    if (command.kind == eTcCommandKind::Custom)
        flags = static_cast<uint8_t>(flags | command.flags);
    // Comes after the custom flags are merged in, so that an acknowledgement requested there is
    // turned into the loader's kind as well.
    if (mode == ModeLoaderUnicast && (flags & gvcp::kFlagAckRequired))
        flags = static_cast<uint8_t>((flags & ~gvcp::kFlagAckRequired) | gvcp::kFlagLoaderAck);
    uint8_t* out = sendBuffer;
    const uint32_t capacity = sizeof sendBuffer;
    switch (command.kind) {
    case eTcCommandKind::Register:
        if (command.command == gvcp::kReadRegCmd)
            return gvcp::BuildReadRegisters(out, capacity, flags, requestId, command.addresses,
                                            command.count);
        if (command.command == gvcp::kWriteRegCmd)
            return gvcp::BuildWriteRegisters(out, capacity, flags, requestId, command.addresses,
                                             command.values, command.count);
        return 0;
    case eTcCommandKind::Memory:
        if (command.command == gvcp::kReadMemCmd)
            return gvcp::BuildReadMemory(out, capacity, flags, requestId, command.address,
                                         command.length);
        if (command.command == gvcp::kWriteMemCmd)
            return gvcp::BuildWriteMemory(out, capacity, flags, requestId, command.address,
                                          command.writeData, command.length);
        return 0;
    case eTcCommandKind::PacketResend:
        return gvcp::BuildPacketResend(out, capacity, requestId, 0, command.blockId,
                                       command.firstPacket, command.lastPacket);
    case eTcCommandKind::Maker:
        return gvcp::BuildMakerCommand(out, capacity, flags, command.command, requestId, device,
                                       command.parameter, command.payload.data(),
                                       static_cast<uint32_t>(command.payload.size()));
    case eTcCommandKind::Custom:
        return gvcp::BuildCommand(out, capacity, flags, command.command, requestId,
                                  command.payload.data(),
                                  static_cast<uint32_t>(command.payload.size()));
    }
    return 0;
}

void cTcGigEController::Transmit()
{
    uint32_t sent = 0;
    // A send that fails is a datagram lost on the way: the resend timer
    // covers both.
    port.SendTo(destination, sendBuffer, sendLength, sent).Ignore();
}

void cTcGigEController::SendCurrent()
{
    if (!running || !IsEnabled()) {
        Complete(gvcp::kStatusNoMessage, false);
        ServeNext();
        return;
    }
    sendLength = BuildDatagram(*current);
    // A length of 0 means that no datagram could be built. Nothing was sent, so the command fails
    // without a loss check and the next one gets its turn.
    if (sendLength == 0) {
        Complete(gvcp::kStatusCannotBuild, false);
        ServeNext();
        return;
    }
    Trace("sending on port %u", port.LocalPort());
    Transmit();
    bool awaits = current->answer != 0;
    if (!awaits) {
        // The number moves on even though no answer is awaited. A keep-alive that asks for an
        // acknowledgement may still get one; it carries the old number, and OnAnswer drops it
        // instead of giving it to the next command.
        requestId = gvcp::NextRequestId(requestId);
        Complete(gvcp::kStatusSuccess, false);
        ServeNext();
        return;
    }
    // Reached only by commands that await an answer; resend requests and the broadcast keep-alive
    // leave above and do not postpone the heartbeat.
    lastTraffic = tClock::now(); // traffic postpones the heartbeat
    attempts = 0;
    pendingAcks = 0;
    pendingWait = false;
    ScheduleResend(kResendTimeout);
    awaitingAnswer = true;
}

void cTcGigEController::OnAnswer(const uint8_t* datagram, uint32_t size, const sockaddr_in& source)
{
    gvcp::AckHeader header;
    // Resends repeat the same number, so an answer to an earlier attempt counts as well. A
    // duplicate that comes after the command is complete no longer matches and is dropped.
    if (!gvcp::ParseAckHeader(datagram, size, header) || header.ackId != requestId ||
        !awaitingAnswer)
        return;
    const uint8_t* payload = datagram + gvcp::kHeaderSize;
    if (!FromDevice(source) && !IpConfigAnswerForDevice(header, payload))
        return;
    // A custom command may itself await this code; then it is an ordinary answer and falls through
    // to the checks below.
    if (header.answer == gvcp::kPendingAck && current->answer != gvcp::kPendingAck) {
        OnPendingAck(header, payload);
        return;
    }
    if (header.answer != current->answer && header.answer != current->command)
        return;
    if (header.status == gvcp::kStatusSuccess && !TakeAnswer(*current, header, payload))
        return; // not ours after all: keep waiting
    if (header.status != gvcp::kStatusSuccess)
        TakeRefusal(*current, header, payload);
    requestId = gvcp::NextRequestId(requestId);
    awaitingAnswer = false; // the resend timer stops when it next fires
    // Noted before Complete, which empties current and wakes the caller, whose record may be gone
    // by then.
    const bool callerWaits = current->done != nullptr;
    if (callerWaits)
        handOff.Answered();
    Complete(header.status, true);
    ServeNext();
    if (callerWaits && !current && AwaitNextCommand())
        ServeNext();
}

// The caller just answered may be back with its next command within
// microseconds: watched for, it is taken without a signal or a sleep.
bool cTcGigEController::AwaitNextCommand()
{
    // The watching is done without the lock, which Enqueue needs to push a command; whether one
    // came is then read under it.
    handOff.WatchForNext();
    cTcLockGuard guard(lock);
    return !queue.Empty();
}

// The device asks for more time for the current command: the announced
// time replaces the wait for the answer (no resend meanwhile, no retry
// counted), within kMaxPendingAckWait and kMaxPendingAcks.
void cTcGigEController::OnPendingAck(const gvcp::AckHeader& header, const uint8_t* payload)
{
    if (header.status != gvcp::kStatusSuccess || header.length != gvcp::kPendingAckSize)
        return;
    // Beyond the limit the wait already scheduled simply runs on, so a device cannot hold up the
    // queue for ever.
    if (pendingAcks >= kMaxPendingAcks) {
        Trace("(0x%x) PENDING_ACK ignored: %u honoured already", device.low, pendingAcks);
        return;
    }
    ++pendingAcks;
    uint32_t announced = TcGet16(payload + 2);
    // An announced 0 becomes kResendTimeout, and a time above kMaxPendingAckWait is cut to that.
    uint32_t wait = std::clamp<uint32_t>(announced, kResendTimeout, kMaxPendingAckWait);
    Trace("(0x%x) PENDING_ACK: waiting %u ms (announced %u)", device.low, wait, announced);
    // Once the announced time has run out, the command has its full number of retries again.
    attempts = 0;
    pendingWait = true;
    ScheduleResend(wait); // clamped above, never 0
}

namespace {

// Completes a command as the camera's fault: the answer is the command's
// (id, code, sender) but does not carry what the command asked for.
bool Malformed(sTcGigECommand& command, const char* what)
{
    Trace("answer to 0x%x malformed: %s", command.command, what);
    command.internalResult = tTcStatus::CameraFault;
    return true;
}

} // namespace

// Copies what the answer carries into the command. false leaves the command
// waiting (not its answer after all); an answer that is the command's but
// lacks what it asked for completes it as malformed, with nothing copied.
bool cTcGigEController::TakeAnswer(sTcGigECommand& command, const gvcp::AckHeader& header,
                                   const uint8_t* payload)
{
    uint32_t length = header.length;
    switch (command.kind) {
    case eTcCommandKind::Register:
        // Each register takes four bytes. For three registers 12 bytes are enough, while 10 bytes
        // hold only 2 and the answer is malformed.
        if (command.command == gvcp::kReadRegCmd) {
            // A longer answer is read as far as asked.
            if (length / 4 < command.count)
                return Malformed(command, "fewer register values than asked");
            command.answered =
                gvcp::ParseReadRegisters(payload, length, command.values, command.count);
        } else {
            // An index below the count is the device's word on how many were
            // written (the index, capped at the number sent); a
            // multi-register answer without any index says nothing.
            if (command.count > 1 && length < 4)
                return Malformed(command, "no index");
            command.answered = gvcp::ParseWriteRegisters(payload, length, command.count);
        }
        return true;
    case eTcCommandKind::Memory:
        // A memory write has nothing to take from its answer, so an answer with status success
        // completes it without a look at the payload.
        if (command.command == gvcp::kReadMemCmd) {
            uint32_t address = 0;
            const uint8_t* data = nullptr;
            uint32_t dataLength = 0;
            if (!gvcp::ParseReadMemory(payload, length, address, data, dataLength))
                return Malformed(command, "no address");
            if (address != command.address)
                return Malformed(command, "another address");
            if (dataLength < command.length)
                return Malformed(command, "shorter than asked");
            // The test keeps memcpy from being called with a null buffer, which is not allowed
            // even for a length of 0.
            if (command.length > 0)
                std::memcpy(command.readBuffer, data, command.length);
        }
        return true;
    case eTcCommandKind::Maker: {
        uint32_t expected = command.answerBuffer ? command.answerCapacity : 0;
        switch (gvcp::CheckMakerAnswer(payload, length, device, expected, header.answer)) {
        // This is the one case that returns false: OnAnswer then changes nothing, and the resend
        // timer keeps running for the real answer.
        case gvcp::MakerAnswer::Ignore:
            return false;
        case gvcp::MakerAnswer::WrongLength:
            command.internalResult = tTcStatus::Length;
            return true;
        case gvcp::MakerAnswer::Accept:
            if (expected > 0)
                std::memcpy(command.answerBuffer, payload + gvcp::kMakerBlockSize, expected);
            return true;
        }
        return true;
    }
    case eTcCommandKind::Custom:
        // A 20-byte answer with room for 16 is cut to 16, and answerLength says 16; the cut is not
        // reported as an error.
        command.answerLength = std::min(length, command.answerCapacity);
        if (command.answerBuffer && command.answerLength > 0)
            std::memcpy(command.answerBuffer, payload, command.answerLength);
        return true;
    case eTcCommandKind::PacketResend:
        return true;
    }
    return true;
}

// A refused command still says how far it got: a write counts the
// registers it wrote before the one refused, a read carries the values it
// read before it. The caller's count must not claim fewer (or more).
void cTcGigEController::TakeRefusal(sTcGigECommand& command, const gvcp::AckHeader& header,
                                    const uint8_t* payload)
{
    // Refusals of the other kinds carry nothing over, so the answerLength of a refused custom
    // command stays 0.
    if (command.kind != eTcCommandKind::Register)
        return;
    if (command.command == gvcp::kWriteRegCmd)
        command.answered = gvcp::ParseRefusedWrite(payload, header.length, command.count);
    else
        command.answered =
            gvcp::ParseReadRegisters(payload, header.length, command.values, command.count);
}

namespace {

// Whole milliseconds, rounded up: a timer must not fire before its time.
uint32_t CeilMilliseconds(std::chrono::steady_clock::duration left)
{
    // 1.2 ms becomes 2, and 0.3 ms, zero or a time already past becomes 1, so the result is never
    // 0.
    auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    return static_cast<uint32_t>(std::max<decltype(ms)>(ms, 1));
}

} // namespace

// The command in flight is resent this many ms from now. A timer that will
// fire sooner is left alone and re-armed for the rest when it fires.
void cTcGigEController::ScheduleResend(uint32_t milliseconds)
{
    resendDue = tClock::now() + std::chrono::milliseconds(milliseconds);
    // Say the wait is 100 ms: a command sent at 0 and answered at 2 leaves the timer to fire at
    // 100. The next one, sent at 3, is due at 103, so the timer stays, and OnResendTimer re-arms
    // it for the last 3 ms. A timer set further off, after a long announced wait, is armed anew.
    if (resendArmed && resendFires <= resendDue)
        return;
    resendArmed = resendTimer.Arm(milliseconds).Ok();
    resendFires = resendDue;
}

void cTcGigEController::OnResendTimer()
{
    resendArmed = false; // every path below re-arms or stops it
    if (!running || !current || !awaitingAnswer) {
        resendTimer.Disarm();
        return;
    }
    tClock::time_point now = tClock::now();
    if (now < resendDue) {
        resendArmed = resendTimer.Arm(CeilMilliseconds(resendDue - now)).Ok();
        resendFires = resendDue;
        return;
    }
    OnResendTick();
}

void cTcGigEController::OnResendTick()
{
    if (!current || !awaitingAnswer)
        return;
    if (pendingWait) {
        pendingWait = false;
        Trace("(0x%x) announced time ran out", device.low);
    }
    ++attempts;
    // With 3 retries a command is sent once and resent on the first three ticks; the fourth tick
    // gives up. If the device announces no extra time, that is four times kResendTimeout after the
    // first sending.
    if (attempts > Retries()) {
        Trace("(0x%x) max retries reached", device.low);
        // Moved on so that an answer arriving after all is not taken for the next command's.
        requestId = gvcp::NextRequestId(requestId);
        burst = 0;
        awaitingAnswer = false; // the resend timer stops when it next fires
        Complete(gvcp::kStatusNoMessage, true);
        ServeNext();
        return;
    }
    if (current->kind == eTcCommandKind::Register)
        Trace("(0x%x) resending (%u|%0.3f) [%d,%u:0x%x:0x%x]", device.low, attempts, 0.0,
              current->isHeartbeat ? 1 : 0, static_cast<unsigned>(current->kind), current->command,
              current->addresses[0]);
    else
        Trace("(0x%x) resending (%u|%0.3f) [%d,%u:0x%x]", device.low, attempts, 0.0,
              current->isHeartbeat ? 1 : 0, static_cast<unsigned>(current->kind), current->command);
    ScheduleResend(kResendTimeout);
    // Sends the same bytes again, number included. This needs sendBuffer untouched while a command
    // is in flight, which holds because no other command is built before it completes.
    Transmit();
    lastTraffic = tClock::now();
}

// Traffic since the timer was armed postpones the heartbeat to a full
// period after it; a tick re-arms the full period for the next one.
void cTcGigEController::OnHeartbeatTimer()
{
    tClock::duration quiet = tClock::now() - lastTraffic;
    {
        cTcLockGuard guard(lock);
        if (heartbeatPeriod == 0)
            return; // stopped after this firing
        std::chrono::milliseconds period(heartbeatPeriod);
        // With a period of 1000 ms and the last traffic 300 ms ago, the timer is set for the
        // missing 700 ms and no heartbeat is sent.
        if (quiet < period) {
            heartbeatTimer.Arm(CeilMilliseconds(period - quiet)).Ignore();
            return;
        }
    }
    // Called without the lock, which the tick takes itself. The settings may change meanwhile, so
    // they are looked at again below and a timer stopped in between stays stopped.
    OnHeartbeatTick();
    cTcLockGuard guard(lock);
    if (heartbeatTimer.IsArmed() && heartbeatPeriod != 0)
        heartbeatTimer.Arm(heartbeatPeriod).Ignore();
}

void cTcGigEController::OnHeartbeatTick()
{
    if (!IsEnabled())
        return;
    burst = 0;
    if (mode == ModeUnicast) {
        // A command in flight already keeps the channel alive; the tick is
        // skipped rather than displace it.
        if (current)
            return;
        // Cleared so that the previous reading cannot pass for a new one: after a malformed answer
        // the cell is still 0, and CheckHeartbeat compares it with the expected privilege.
        heartbeatCell = 0;
        heartbeatCommand.answered = 0;
        heartbeatCommand.internalResult = tTcStatus::Success; // the record is reused
        // Goes straight into current, past the queue, which is possible because nothing is in
        // flight. Commands already queued follow when it completes.
        current = cTcHeldCommand::Borrowed(heartbeatCommand);
        ++burst;
        SendCurrent();
        return;
    }
    std::unique_ptr<sTcGigECommand> keepAlive = NewKeepAlive();
    if (!keepAlive)
        return;
    {
        cTcLockGuard guard(lock);
        if (queue.Push(cTcHeldCommand::Owned(std::move(keepAlive))).Failed())
            return;
    }
    // No signal is needed on the controller's own thread. If an answer is awaited, the end of that
    // command leads to ServeNext, which will find the keep-alive.
    if (!awaitingAnswer)
        ServeNext();
}

// The keep-alive of a broadcast or loader connection, which nobody waits
// for; nullptr when memory runs out.
std::unique_ptr<sTcGigECommand> cTcGigEController::NewKeepAlive()
{
    std::unique_ptr<sTcGigECommand> keepAlive = TcNewCommand();
    if (!keepAlive)
        return nullptr;
    if (mode == ModeBroadcast) {
        // An IP configuration read addressed by hardware address; its answer
        // is not awaited.
        gvcp::IpBlock block;
        block.mac = device;
        uint8_t payload[gvcp::kHeaderSize + gvcp::kIpBlockSize];
        uint32_t size =
            gvcp::BuildIpConfig(payload, sizeof payload, 0, gvcp::kIpConfigReadCmd, 0, block);
        keepAlive->kind = eTcCommandKind::Custom;
        keepAlive->command = gvcp::kIpConfigReadCmd;
        keepAlive->flags = gvcp::kFlagAckRequired;
        try {
            // Only the part after the header is kept, since BuildDatagram puts its own header with
            // the current number in front.
            keepAlive->payload.assign(payload + gvcp::kHeaderSize, payload + size);
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    } else {
        keepAlive->kind = eTcCommandKind::Maker;
        keepAlive->command = gvcp::kMakerCmd;
        // Unlike the broadcast keep-alive this one is awaited, so running out of retries makes
        // Complete declare the device lost.
        keepAlive->answer = gvcp::kMakerAck;
        keepAlive->parameter = 17;
        keepAlive->answerBuffer = reinterpret_cast<uint8_t*>(&heartbeatCell);
        keepAlive->answerCapacity = 4;
    }
    return keepAlive;
}

void cTcGigEController::Complete(uint16_t status, bool lossCheck)
{
    // Taken out first, so that current is already empty while the observer and the woken caller
    // run. current must hold a command here, and the lock must be free, as the checks below take
    // it.
    cTcHeldCommand command = std::move(current);
    if (status != gvcp::kStatusSuccess) {
        if (command->kind == eTcCommandKind::Register)
            Trace("(0x%x) Command failed (0x%X) [%d,0x%x:0x%x:0x%x]", device.low, status,
                  command->isHeartbeat ? 1 : 0, static_cast<unsigned>(command->kind),
                  command->command, command->addresses[0]);
        else
            Trace("(0x%x) Command failed (0x%X) [%d,0x%x:0x%x]", device.low, status,
                  command->isHeartbeat ? 1 : 0, static_cast<unsigned>(command->kind),
                  command->command);
    }
    // Comes before Finish, so a caller woken by the loss finds running already false and its next
    // command is refused rather than queued.
    if (lossCheck && status == gvcp::kStatusNoMessage && running)
        DeclareLost();
    if (command->isHeartbeat && mode == ModeUnicast)
        CheckHeartbeat(status);
    command.Finish(status);
}

void cTcGigEController::CheckHeartbeat(uint16_t status)
{
    if (!running)
        return;
    // A heartbeat is judged more strictly than other commands: a refusal by the device counts as a
    // loss just as silence does.
    if (status != gvcp::kStatusSuccess) {
        Trace("(0x%x) HB CCP read returned an error code = 0x%X", device.low, status);
        DeclareLost();
        return;
    }
    uint32_t expected;
    {
        // Copied out in its own scope, because DeclareLost takes the lock again.
        cTcLockGuard guard(lock);
        expected = expectedPrivilege;
    }
    // An expected value of 0 turns the comparison off; a successful read is then enough.
    if (expected != 0 && heartbeatCell != expected) {
        Trace("(0x%x) CCP isn't what's expected (%x vs %x)", device.low, expected, heartbeatCell);
        DeclareLost();
    }
}

void cTcGigEController::DeclareLost()
{
    // The exchange lets one call through, so the observer is told once even when Complete and
    // CheckHeartbeat both find the same loss.
    if (!running.exchange(false))
        return;
    heartbeatTimer.Disarm();
    // Called without the lock and before the queued commands are finished, so the observer can use
    // the controller's methods that lock, and hears of the loss before those callers are released.
    if (observer)
        observer->OnDeviceLost();
    cTcLockGuard guard(lock);
    queue.CompleteAll(gvcp::kStatusNoMessage);
}
