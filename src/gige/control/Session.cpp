/*
 * Runs a session with one GigE camera on top of a controller that sends the commands and a stream
 * channel. Open enables the controller, prefetches registers into a map and then takes the master,
 * monitor or bare path, whose single-register reads are served from that map while it is kept.
 * Register calls end in ForRegisters, which refuses a lost device and otherwise sends one command
 * or one per register, as the camera's capability allows. Loss and events come back through
 * observer callbacks. Control that was claimed is given back when a master open fails and on
 * Close.
 */
#include "gige/control/Session.h"

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <new>
#include <span>
#include <thread>

#include "core/Bytes.h"
#include "core/Trace.h"
#include "gige/stream/StreamChannel.h"

namespace {

// Registers of the maker's sensor and image description.
constexpr uint32_t kSensorDescription = 0x11020;
constexpr uint32_t kSensorWidth = 0x11024;
constexpr uint32_t kSensorHeight = 0x11028;
constexpr uint32_t kColourDescription = 0x12100;

constexpr uint32_t kPrivilegeControl = 2;
constexpr uint32_t kOldHeartbeatDefault = 3000;
constexpr uint32_t kRaisedHeartbeat = 6000;
constexpr uint32_t kBareHeartbeatTimeout = 600;
constexpr uint32_t kBareRetries = 2;
// Capability bits of a camera that sends events (and event data).
constexpr uint32_t kCapabilityEvents = 0x08 | 0x10;

// Model codes whose time stamps count at the faster clock when the
// frequency registers read 0.
uint64_t FallbackTickFrequency(uint32_t modelCode)
{
    return modelCode == 2000 || modelCode == 2001 ? 65971198u : 36864000u;
}

} // namespace

// The masks are tried in order and the first that shares a bit with the description wins: 0x20000
// misses the first and meets the second, giving RGGB. With bits from several masks the earlier
// test decides, and with none of them the answer is BGGR.
uint32_t TcBayerPatternOf(uint32_t description)
{
    if (description & 0x11100)
        return TcBayerGRBG;
    if (description & 0x22200)
        return TcBayerRGGB;
    if (description & 0x44400)
        return TcBayerGBRG;
    return TcBayerBGGR;
}

cTcGigESession::cTcGigESession(const Target& deviceTarget, pTcGigESessionObserver* observer)
    : target(deviceTarget), transportObserver(observer)
{
    // An address of all ones means the camera is reached by broadcast only, so the controller gets
    // no destination, just the device's hardware address to name it by.
    bool broadcast = deviceTarget.address == 0xFFFFFFFF;
    sockaddr_in destination = TcGvcpEndpoint(deviceTarget.address);
    controller.reset(new (std::nothrow) cTcGigEController(
        broadcast ? cTcGigEController::ModeBroadcast : cTcGigEController::ModeUnicast,
        broadcast ? nullptr : &destination, deviceTarget.device, deviceTarget.adapterMac, this,
        deviceTarget.sourceAddress));
    if (!controller) {
        // A constructor returns nothing, so failures are left in the status for the creator to
        // check. The stream stays null on this path.
        status = tTcStatus::NoMemory;
        return;
    }
    Inherit(controller->Status());
    stream.reset(new (std::nothrow) cTcGigEStreamChannel(*this));
    if (!stream)
        Inherit(tTcStatus::NoMemory);
    // The thread is started last, and only when both parts were made, since the controller calls
    // back into this session.
    if (status.Ok())
        Inherit(controller->Start());
}

cTcGigESession::~cTcGigESession()
{
    listener.reset(); // joined before anything it reports to goes
    stream.reset();
    if (controller) {
        controller->StopAndWait();
    }
}

// ---- Open and close ------------------------------------------------------

void cTcGigESession::KeepOpenReads(const sTcPrefetchGroup* groups, size_t count)
{
    // Only the pointer is kept, so the caller's groups must outlive the open and everything up to
    // ForgetOpenReads.
    keptGroups = groups;
    keptGroupCount = count;
}

void cTcGigESession::ForgetOpenReads()
{
    // From here on each read goes to the device again; remembered values would go stale once the
    // camera changes them itself.
    rememberReads = false;
    openReads.clear();
    keptGroups = nullptr;
    keptGroupCount = 0;
}

// The remembered reads outlive this call only when the open succeeded and the caller registered
// groups. That caller then reads its groups from the map and ends the phase with ForgetOpenReads.
tTcStatus cTcGigESession::Open(uint32_t requested)
{
    tTcStatus result = OpenRemembering(requested);
    if (result.Failed() || keptGroupCount == 0)
        ForgetOpenReads();
    return result;
}

tTcStatus cTcGigESession::OpenRemembering(uint32_t requested)
{
    controller->Enable(true);
    if (controller->WaitStarted(2000).Failed()) {
        controller->Enable(false);
        return tTcStatus::SystemFailure;
    }
    present = true;
    // What an earlier open learned may no longer hold, so the capability and the map start afresh.
    capabilityKnown = false;
    openReads.clear();
    rememberReads = true;
    // This comes before the paths below so that their single reads find their values in the map.
    // It reports no failure: a register it could not fetch shows its error when it is read.
    PrefetchOpenRegisters(requested);
    tTcStatus result;
    uint32_t expectedPrivilege = 0;
    // Master needs both low bits, monitor only bit 0; a request without bit 0 opens bare.
    if ((requested & 0x03) == 0x03) {
        result = OpenMaster();
        expectedPrivilege = kPrivilegeControl;
    } else if (requested & 0x01) {
        result = OpenMonitor(expectedPrivilege);
    } else {
        OpenBare();
    }
    if (result.Ok() && requested != Bare) {
        // OpenMaster gives control back for its own failures, but here it has already succeeded,
        // so a failure must release control in this function. A monitor claimed nothing and has
        // nothing to return.
        result = ReadStreamDefaults();
        if (result.Failed() && requested == Master)
            ReleaseControl();
    }
    if (result.Failed()) {
        // The release is a register write through the controller, so it has to come before this.
        controller->Enable(false);
        access = Closed;
        return result;
    }
    // The value is 2 for a master, whatever the device showed for a monitor, and 0 for a bare
    // open. Access is set last, so Close answers NotOpen for an open that did not finish.
    controller->SetExpectedPrivilege(expectedPrivilege);
    access = requested;
    return tTcStatus::Success;
}

namespace {

// What every open reads (a colour sensor's description and the stream
// defaults included); none depends on another's value.
constexpr uint32_t kOpenRegisters[] = {
    gvcp::reg::kControlPrivilege,
    gvcp::reg::kHeartbeatTimeout,
    kSensorDescription,
    kColourDescription,
    gvcp::reg::kTickFrequencyHigh,
    gvcp::reg::kTickFrequencyLow,
    gvcp::reg::kGvcpCapability,
    gvcp::reg::kStreamPacketSize,
    kSensorWidth,
    kSensorHeight,
};

} // namespace

// Two commands where the device concatenates: the open's own registers with
// every group without a gate and the gates themselves, then the groups
// whose gate is set.
void cTcGigESession::PrefetchOpenRegisters(uint32_t requested)
{
    std::vector<uint32_t> first;
    std::vector<uint32_t> second;
    const std::span<const sTcPrefetchGroup> groups(keptGroups, keptGroupCount);
    try {
        // A bare open reads none of these registers itself, so it fetches just the caller's
        // groups.
        if (requested != Bare)
            first.assign(std::begin(kOpenRegisters), std::end(kOpenRegisters));
        for (const sTcPrefetchGroup& group : groups)
            if (group.gate == 0)
                first.insert(first.end(), group.addresses, group.addresses + group.count);
            else
                first.push_back(group.gate);
        Prefetch(first);
        for (const sTcPrefetchGroup& group : groups) {
            // A group is fetched only when its gate was read successfully and its bit is set: a
            // gate value of 0x10 admits bit 4 and not bit 3. Registers behind a closed or unread
            // gate are left out of the command, where a refusal would cut it short.
            auto gate = openReads.find(group.gate);
            if (group.gate != 0 && gate != openReads.end() && gate->second.status.Ok() &&
                ((gate->second.value >> group.bit) & 1u) != 0)
                second.insert(second.end(), group.addresses, group.addresses + group.count);
        }
        Prefetch(second);
    } catch (const std::bad_alloc&) {
        // what is not fetched is read on demand
    }
}

// Fetches the registers not yet in the map, each once even if several groups name it, in as few
// commands as the limit per command allows. Results go into openReads, refusals included, so that
// a later ReadRegister repeats neither.
void cTcGigESession::Prefetch(const std::vector<uint32_t>& wanted)
{
    std::vector<uint32_t> addresses;
    for (uint32_t address : wanted)
        if (openReads.count(address) == 0 &&
            std::find(addresses.begin(), addresses.end(), address) == addresses.end())
            addresses.push_back(address);
    // One register per command gains nothing over reading on demand.
    const size_t count = addresses.size();
    // The count is tested first, which spares a short list the capability read that Concatenates
    // may need.
    if (count < 2 || !Concatenates())
        return;
    size_t first = 0;
    while (first < count) {
        uint32_t asked =
            static_cast<uint32_t>(std::min<size_t>(gvcp::kMaxReadRegisters, count - first));
        uint32_t values[gvcp::kMaxReadRegisters] = {};
        // The controller takes the number asked for here and leaves the number answered.
        uint32_t answered = asked;
        tTcStatus result = controller->ReadRegisters(addresses.data() + first, values, answered);
        // The cap keeps the loop below inside values and inside the addresses of this command.
        answered = std::min(answered, asked);
        for (uint32_t i = 0; i < answered; ++i)
            openReads[addresses[first + i]] = {tTcStatus::Success, values[i]};
        // A refusal ends the command at the register refused; the rest go
        // in the next one.
        if (result.Failed() && answered < asked)
            openReads[addresses[first + answered]] = {result, 0};
        if (result.Failed() && !gvcp::IsRefusal(result))
            return; // no answer: what is left is read on demand, and fails there
        // If ten are asked and the fourth is refused, answered is 3: indexes 0 to 2 hold values,
        // index 3 holds the refusal, and the next command starts at index 4. Stepping past the
        // refused register is what keeps the loop moving.
        first += result.Ok() ? asked : answered + 1;
    }
}

// Everything that only reads is done before control is claimed, so a failure up to that point
// leaves the device as it was. After the claim, any failure goes through ReleaseControl.
tTcStatus cTcGigESession::OpenMaster()
{
    uint32_t privilege = 0;
    if (tTcStatus result = ReadRegister(gvcp::reg::kControlPrivilege, privilege); result.Failed())
        return result;
    if (privilege == kPrivilegeControl)
        return tTcStatus::AccessDenied; // another host has control
    uint32_t timeout = 0;
    if (tTcStatus result = ReadRegister(gvcp::reg::kHeartbeatTimeout, timeout); result.Failed())
        return result;
    // A timeout of 3000 becomes 6000, while any other value is kept. Only the local number changes
    // here; the register is written further down, once control is held.
    bool raiseTimeout = timeout == kOldHeartbeatDefault;
    if (raiseTimeout)
        timeout = kRaisedHeartbeat;
    tTcStatus result = ReadSensorDescription();
    if (result.Ok())
        result = ReadTickFrequency();
    if (result.Ok())
        result = ReadRegister(gvcp::reg::kGvcpCapability, capability);
    if (result.Failed())
        return result;
    capabilityKnown = true;
    if ((result = WriteRegister(gvcp::reg::kControlPrivilege, kPrivilegeControl)).Failed())
        return result;
    if (raiseTimeout)
        result = WriteRegister(gvcp::reg::kHeartbeatTimeout, kRaisedHeartbeat);
    // The controller is given the timeout even if writing the raised one failed; ReleaseControl
    // then sets it back to 0.
    controller->SetHeartbeatTimeout(timeout);
    if (result.Ok() && (capability & kCapabilityEvents) != 0)
        result = StartEventChannel();
    if (result.Failed())
        ReleaseControl();
    return result;
}

// Missing events do not stop an open: without a listener or a host address it still returns
// Success. It fails only when the listener's thread does not start or the camera does not take the
// destination or port.
tTcStatus cTcGigESession::StartEventChannel()
{
    // Close leaves the listener in place, so a second master open reuses it and its port. The
    // registers below are written each time regardless.
    if (!listener) {
        // The camera answers from its own address, or, reached only by
        // broadcast, from where discovery last saw it.
        uint32_t source = IsReachable() ? target.address : target.sourceAddress;
        listener.reset(new (std::nothrow) cTcGigEListener(target.adapterMac, source, this));
        if (!listener || listener->Status().Failed()) {
            Trace("no camera events: the message-channel listener could not be made");
            listener.reset();
            return tTcStatus::Success;
        }
        tTcStatus started = listener->Start();
        if (started.Ok())
            started = listener->WaitStarted(2000);
        if (started.Failed()) {
            listener.reset(); // stopped and joined
            return started;
        }
    }
    uint32_t host = 0;
    if (HostAddress(host).Failed())
        return tTcStatus::Success; // nowhere to send them: no events
    tTcStatus result = WriteRegister(gvcp::reg::kMessageDestination, host);
    if (result.Ok())
        result = WriteRegister(gvcp::reg::kMessagePort, listener->LocalPort());
    return result;
}

// On the listener's thread.
void cTcGigESession::OnEvents(const sTcCameraEvent* records, uint32_t count)
{
    if (transportObserver)
        transportObserver->OnSessionEvents(*this, records, count);
}

// A master open that fails after claiming control gives it back and stops
// the heartbeat, so no false unplug follows.
void cTcGigESession::ReleaseControl()
{
    controller->SetHeartbeatTimeout(0);
    // Best effort: a device that does not hear it frees itself once the
    // heartbeat stops.
    WriteRegister(gvcp::reg::kControlPrivilege, 0).Ignore();
}

// The privilege the device shows now is what the heartbeat expects to see.
tTcStatus cTcGigESession::OpenMonitor(uint32_t& privilege)
{
    // A monitor writes nothing to the device on this path. It takes over the heartbeat timeout it
    // finds, and switches the heartbeat off again if a later read fails.
    tTcStatus result = ReadRegister(gvcp::reg::kControlPrivilege, privilege);
    uint32_t timeout = 0;
    if (result.Ok())
        result = ReadRegister(gvcp::reg::kHeartbeatTimeout, timeout);
    if (result.Failed())
        return result;
    controller->SetHeartbeatTimeout(timeout);
    result = ReadSensorDescription();
    if (result.Ok())
        result = ReadTickFrequency();
    if (result.Ok())
        result = ReadRegister(gvcp::reg::kGvcpCapability, capability);
    capabilityKnown = result.Ok();
    if (result.Failed())
        controller->SetHeartbeatTimeout(0);
    return result;
}

void cTcGigESession::OpenBare()
{
    packetSize = 0;
    controller->SetHeartbeatTimeout(kBareHeartbeatTimeout);
    controller->SetRetries(kBareRetries);
}

// A description of 0x0A01 gives a bit depth of 10 and sensor type 1. Only type 1 has its colour
// register read; for the others bayerPattern keeps its value.
tTcStatus cTcGigESession::ReadSensorDescription()
{
    uint32_t description = 0;
    if (tTcStatus result = ReadRegister(kSensorDescription, description); result.Failed())
        return result;
    bitDepth = (description >> 8) & 0xFF;
    sensorType = description & 0x7F;
    if (sensorType != 1)
        return tTcStatus::Success;
    uint32_t colour = 0;
    tTcStatus result = ReadRegister(kColourDescription, colour);
    if (result.Ok())
        bayerPattern = TcBayerPatternOf(colour);
    return result;
}

tTcStatus cTcGigESession::ReadTickFrequency()
{
    uint32_t high = 0;
    uint32_t low = 0;
    tTcStatus result = ReadRegister(gvcp::reg::kTickFrequencyHigh, high);
    if (result.Ok())
        result = ReadRegister(gvcp::reg::kTickFrequencyLow, low);
    if (result.Failed())
        return result;
    // The two words form one 64-bit number: high 1 and low 5 give 4294967301. A low word of 0
    // sends the method to the model code, a register the prefetch does not cover and so usually
    // one more command.
    if (low != 0) {
        tickFrequency = (uint64_t{high} << 32) | low;
        return tTcStatus::Success;
    }
    uint32_t modelCode = 0;
    result = ReadRegister(gvcp::reg::kModelCode, modelCode);
    if (result.Ok())
        tickFrequency = FallbackTickFrequency(modelCode);
    return result;
}

tTcStatus cTcGigESession::ReadStreamDefaults()
{
    uint32_t size = 0;
    tTcStatus result = ReadRegister(gvcp::reg::kStreamPacketSize, size);
    if (result.Ok()) {
        // The upper half of this register holds flags, such as those a test shot sets, so
        // 0xC00005DC means a size of 1500.
        packetSize = size & 0xFFFF;
        result = ReadRegister(kSensorWidth, sensorWidth);
    }
    if (result.Ok())
        result = ReadRegister(kSensorHeight, sensorHeight);
    return result;
}

tTcStatus cTcGigESession::Close()
{
    uint32_t was = access;
    if (was == Closed)
        return tTcStatus::NotOpen;
    // The heartbeat stops first, because after the release the privilege reads 0 and no longer the
    // 2 the controller was told to expect.
    controller->SetHeartbeatTimeout(0);
    if (was == Master) {
        // A lost device is not written to; the write would only come back as Unplugged.
        if (present)
            WriteRegister(gvcp::reg::kControlPrivilege, 0).Ignore(); // as in ReleaseControl
        controller->Enable(false);
        stream->Halt();
        // Give the device a moment to take the release before anyone reopens.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    } else {
        controller->Enable(false);
        stream->Halt(); // a monitor's multicast receiver too
    }
    access = Closed;
    return tTcStatus::Success;
}

// After OnDeviceLost the answer is false without a read, until another open sets present again.
bool cTcGigESession::CheckAlive()
{
    uint32_t privilege = 0;
    return present && ReadRegister(gvcp::reg::kControlPrivilege, privilege).Ok();
}

// ---- Presence ------------------------------------------------------------

void cTcGigESession::SetObserver(pTcSessionObserver* observer)
{
    // This waits for a callback in progress, so once it returns the previous observer is no longer
    // called and may go.
    cTcGuard guard(observerMutex);
    sessionObserver = observer;
}

void cTcGigESession::TellObserver(uint32_t state)
{
    // Held through the call, so that detaching waits for it.
    cTcGuard guard(observerMutex);
    if (sessionObserver)
        sessionObserver->OnSessionState(state);
}

// The flag falls first, so a register call made from any of the callbacks below fails at once with
// Unplugged. The stream hears of the loss before the two observers do.
void cTcGigESession::OnDeviceLost()
{
    present = false;
    stream->OnLost();
    if (transportObserver)
        transportObserver->OnSessionLost(*this);
    TellObserver(0);
}

void cTcGigESession::OnPresence(bool isPresent)
{
    // This only passes the news on; present stays as it is, and only a loss clears it here.
    TellObserver(isPresent ? 1 : 0);
}

// ---- Registers and memory ------------------------------------------------

tTcStatus cTcGigESession::ReadRegister(uint32_t address, uint32_t& value)
{
    // During an open the map answers first, and a remembered refusal is returned just like a
    // value. The caller's variable is written only on success.
    if (rememberReads) {
        if (auto found = openReads.find(address); found != openReads.end()) {
            if (found->second.status.Ok())
                value = found->second.value;
            return found->second.status;
        }
    }
    uint32_t answered = 0;
    uint32_t read = 0;
    tTcStatus result = ReadRegisters(1, &address, &read, answered);
    if (result.Ok())
        value = read;
    // Only definite answers are kept. After a timeout or a busy device the next read asks again,
    // as it may fare better.
    if (rememberReads && (result.Ok() || gvcp::IsRefusal(result))) {
        try {
            openReads[address] = {result, read};
        } catch (const std::bad_alloc&) {
            // read again next time: slower, not wrong
        }
    }
    return result;
}

tTcStatus cTcGigESession::WriteRegister(uint32_t address, uint32_t value)
{
    uint32_t written = 0;
    return WriteRegisters(1, &address, &value, written);
}

// Learns the capability on first need and keeps it. A failed read leaves it unknown, so the next
// call tries again.
bool cTcGigESession::Concatenates()
{
    if (!capabilityKnown) {
        uint32_t value = 0;
        if (ReadRegister(gvcp::reg::kGvcpCapability, value).Failed())
            return false; // unknown: one register per command is always right
        capability = value;
        capabilityKnown = true;
    }
    return (capability & gvcp::kCapabilityConcatenation) != 0;
}

// The shared path of register reads and writes, with the controller's method passed in as command.
// On return done holds how many registers were handled, also after a failure.
template <class Value>
tTcStatus cTcGigESession::ForRegisters(uint32_t count, const uint32_t* addresses, Value* values,
                                       uint32_t& done, tRegisterCommand<Value> command)
{
    if (!present)
        return tTcStatus::Unplugged;
    // A count of 1 must be tested before Concatenates: that may call ReadRegister, which comes
    // back here with one register and would otherwise recurse without end.
    if (count <= 1 || Concatenates()) {
        done = count;
        return (controller.get()->*command)(addresses, values, done);
    }
    // One command per register, stopping at the first failure: with five registers and the third
    // refused, done is 2 and the last two are never sent.
    done = 0;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t one = 1;
        if (tTcStatus result = (controller.get()->*command)(addresses + i, values + i, one);
            result.Failed())
            return result;
        done += one;
    }
    return tTcStatus::Success;
}

tTcStatus cTcGigESession::ReadRegisters(uint32_t count, const uint32_t* addresses, uint32_t* values,
                                        uint32_t& answered)
{
    return ForRegisters(count, addresses, values, answered, &cTcGigEController::ReadRegisters);
}

tTcStatus cTcGigESession::WriteRegisters(uint32_t count, const uint32_t* addresses,
                                         const uint32_t* values, uint32_t& written)
{
    // Remembered values go before the write and whatever its outcome, since a failed write may
    // still have changed some registers. The next read then asks the device.
    for (uint32_t i = 0; rememberReads && i < count; ++i)
        openReads.erase(addresses[i]);
    return ForRegisters(count, addresses, values, written, &cTcGigEController::WriteRegisters);
}

// Reads the entries not marked skip, in list order, and stores each value through the entry's
// result pointer, which must be valid. An empty list is NothingAsked, but one with every entry
// skipped succeeds without a command. These reads bypass the map.
tTcStatus cTcGigESession::ReadRegisterList(std::vector<ListEntry>& list)
{
    if (list.empty())
        return tTcStatus::NothingAsked;
    std::vector<ListEntry*> wanted;
    for (ListEntry& entry : list)
        if (!entry.skip)
            wanted.push_back(&entry);
    for (size_t first = 0; first < wanted.size(); first += gvcp::kMaxReadRegisters) {
        size_t count = std::min<size_t>(gvcp::kMaxReadRegisters, wanted.size() - first);
        uint32_t addresses[gvcp::kMaxReadRegisters];
        uint32_t values[gvcp::kMaxReadRegisters] = {};
        for (size_t i = 0; i < count; ++i)
            addresses[i] = wanted[first + i]->address;
        uint32_t answered = 0;
        if (tTcStatus result =
                ReadRegisters(static_cast<uint32_t>(count), addresses, values, answered);
            result.Failed())
            return result;
        // Values are handed out only after the whole batch succeeded. If a later batch fails, the
        // results of earlier ones stay written.
        for (size_t i = 0; i < count; ++i)
            *wanted[first + i]->result = values[i];
    }
    return tTcStatus::Success;
}

tTcStatus cTcGigESession::ReadMemory(uint32_t address, uint8_t* bytes, uint32_t length)
{
    // Longer transfers are not split here, so the caller must cut them up. The length is checked
    // before presence, so a bad length is reported even for a lost device.
    if (length > gvcp::kMaxMemoryLength)
        return tTcStatus::Length;
    if (!present)
        return tTcStatus::Unplugged;
    return controller->ReadMemory(address, bytes, length);
}

tTcStatus cTcGigESession::WriteMemory(uint32_t address, const uint8_t* bytes, uint32_t length)
{
    if (length > gvcp::kMaxMemoryLength)
        return tTcStatus::Length;
    if (!present)
        return tTcStatus::Unplugged;
    return controller->WriteMemory(address, bytes, length);
}

tTcStatus cTcGigESession::SendCustom(uint16_t command, uint16_t answer, uint8_t flags,
                                     const uint8_t* payload, uint32_t payloadLength, uint8_t* reply,
                                     uint32_t replyCapacity, uint16_t* gvcpStatus)
{
    if (!present)
        return tTcStatus::Unplugged;
    // The null pointer stands where the answer's length would be returned, so the caller does not
    // learn how many bytes of reply were filled.
    return controller->CustomCommand(command, answer, flags, payload, payloadLength, reply,
                                     replyCapacity, nullptr, gvcpStatus);
}

// ---- IP configuration ----------------------------------------------------

tTcStatus cTcGigESession::IpSettingsGet(sTcIpSettings& settings)
{
    if (!present)
        return tTcStatus::Unplugged;
    uint8_t request[gvcp::kHeaderSize + gvcp::kIpBlockSize];
    gvcp::IpBlock block;
    block.mac = target.device;
    // The builder is used for its payload only: the header it writes, with flags and request id 0,
    // is skipped when the command is sent.
    gvcp::BuildIpConfig(request, sizeof request, 0, gvcp::kIpConfigReadCmd, 0, block);
    uint8_t answer[gvcp::kIpBlockSize] = {};
    uint32_t answerLength = 0;
    tTcStatus result = controller->CustomCommand(gvcp::kIpConfigReadCmd, gvcp::kIpConfigReadAck,
                                                 gvcp::kFlagAckRequired,
                                                 request + gvcp::kHeaderSize, gvcp::kIpBlockSize,
                                                 answer, sizeof answer, &answerLength, nullptr);
    gvcp::IpBlock read;
    // The settings are filled only from a complete block; otherwise they stay as the caller passed
    // them, and result tells how the command went.
    if (answerLength == gvcp::kIpBlockSize && gvcp::ParseIpBlock(answer, answerLength, read)) {
        uint32_t flags = read.modeFlags;
        // Bit 1 outranks bit 0, so flags 6 or 3 give mode 2 and flags 5 give mode 1. With neither
        // bit set the flags are passed on as they are.
        settings.Mode = (flags & 0x2) ? 2 : (flags & 0x1) ? 1 : flags;
        settings.SupportedModes = read.supportedModes;
        // This fills six consecutive 32-bit fields from CurrentAddress on, so their order in
        // sTcIpSettings must match the block's. The bytes stay in network order.
        std::memcpy(&settings.CurrentAddress, read.addresses, sizeof read.addresses);
    }
    return result;
}

tTcStatus cTcGigESession::IpSettingsChange(const sTcIpSettings& settings)
{
    if (!present)
        return tTcStatus::Unplugged;
    gvcp::IpBlock block;
    block.mac = target.device;
    // Bit 1 is sent together with bit 2: mode 2 goes out as 6, which IpSettingsGet turns back into
    // 2. Mode 1 goes out unchanged.
    block.modeFlags = settings.Mode | ((settings.Mode & 0x2) ? 0x4 : 0);
    // The same six fields as in IpSettingsGet, taken together, so the caller must have filled in
    // both the current and the stored addresses.
    std::memcpy(block.addresses, &settings.CurrentAddress, sizeof block.addresses);
    uint8_t request[gvcp::kHeaderSize + gvcp::kIpBlockSize];
    gvcp::BuildIpConfig(request, sizeof request, 0, gvcp::kIpConfigWriteCmd, 0, block);
    return controller->CustomCommand(gvcp::kIpConfigWriteCmd, gvcp::kIpConfigWriteAck,
                                     gvcp::kFlagAckRequired, request + gvcp::kHeaderSize,
                                     gvcp::kIpBlockSize, nullptr, 0, nullptr, nullptr);
}
