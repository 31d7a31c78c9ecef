/*
 * Switches a session's image stream on and off and hands frames to the receiver that carries it,
 * either the packet filter or the collector. A master starts its receiver first and then points
 * the camera at it; a monitor reads the camera's port and destination and listens along. Frame and
 * statistics calls go through the receiver pointer, which is first set once a receiver has started
 * and stays set after a stop, so finished frames can still be fetched. The image description read
 * at each start is stamped on frames as they are queued.
 */
#include "gige/stream/StreamChannel.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "capture/ImageFormat.h"
#include "core/Trace.h"
#include "gige/control/Session.h"
#include "gige/filter/PacketRingResend.h"

namespace {

// The maker's image description, read at stream start.
constexpr uint32_t kPixelFormat = 0x12120;
constexpr uint32_t kWidth = 0x12124;
constexpr uint32_t kHeight = 0x12128;
constexpr uint32_t kRegionX = 0x1212C;
constexpr uint32_t kRegionY = 0x12130;

constexpr uint32_t kCapabilityResend = 0x04;
constexpr uint32_t kStartLimitMs = 2000;
constexpr uint32_t kStopRoundMs = 1000;

bool IsMulticast(uint32_t address)
{
    return (address >> 28) == 0xE; // 224.0.0.0 to 239.255.255.255
}

} // namespace

cTcGigEStreamChannel::cTcGigEStreamChannel(cTcGigESession& owner) : session(owner)
{
}

cTcGigEStreamChannel::~cTcGigEStreamChannel()
{
    StopReceiver();
}

void cTcGigEStreamChannel::RequestResend(uint16_t blockId, uint32_t firstPacket,
                                         uint32_t lastPacket)
{
    // Queued on the controller, never waited for; a refused request is a
    // packet the collector gives up on in time.
    session.Controller().RequestResend(blockId, firstPacket, lastPacket).Ignore();
}

// ---- On and off ------------------------------------------------------------

tTcStatus cTcGigEStreamChannel::SetStreaming(bool on)
{
    if (on) {
        tTcStatus started = session.IsMaster() ? StartMaster() : StartMonitor();
        if (started.Failed()) {
            // Undoes a start that failed halfway; the streaming flag keeps its former value.
            StopReceiver();
            return started;
        }
    } else if (collector || filter) {
        // Only the controlling host may close the camera's channel.
        if (session.IsMaster())
            session.WriteRegister(gvcp::reg::kStreamPort, 0)
                .Ignore(); // a lost camera streams no more
        StopReceiver();
    }
    streaming = on;
    return tTcStatus::Success;
}

tTcStatus cTcGigEStreamChannel::StartMaster()
{
    uint32_t host = 0;
    tTcStatus result = session.HostAddress(host);
    if (result.Ok())
        result = StartReceiver(0);
    if (result.Ok())
        result = session.WriteRegister(gvcp::reg::kStreamPacketSize,
                                       session.PacketSize() | gvcp::reg::kStreamDoNotFragment);
    if (result.Ok())
        result =
            session.WriteRegister(gvcp::reg::kStreamDestination, multicast ? multicastGroup : host);
    // Written after packet size and destination, because a nonzero port opens the camera's stream
    // channel. The receiver already listens by then, and its actual port is asked for since the
    // system may have chosen it.
    if (result.Ok())
        result = session.WriteRegister(gvcp::reg::kStreamPort, ReceiverPort());
    if (result.Ok())
        result = ReadDescription();
    return result;
}

// A monitor shares the stream its master set up, which only a multicast
// destination allows.
tTcStatus cTcGigEStreamChannel::StartMonitor()
{
    uint32_t port = 0;
    uint32_t destination = 0;
    tTcStatus result = session.ReadRegister(gvcp::reg::kStreamPort, port);
    if (result.Ok())
        result = session.ReadRegister(gvcp::reg::kStreamDestination, destination);
    if (result.Failed())
        return result;
    if (!IsMulticast(destination))
        return tTcStatus::AccessDenied;
    // Set before the receiver starts, since StartReceiver joins the group only when this is true.
    multicast = true;
    multicastGroup = destination;
    // The monitor has to listen on the port the camera already sends to, while a master can take
    // one of the system's choice.
    result = StartReceiver(static_cast<uint16_t>(port));
    if (result.Ok())
        result = ReadDescription();
    return result;
}

tTcStatus cTcGigEStreamChannel::ReadDescription()
{
    // The entries point into the description member, from which QueueFrame later fills each frame.
    std::vector<cTcGigESession::ListEntry> list = {
        {false, kWidth, &description.width},
        {false, kHeight, &description.height},
        {false, kPixelFormat, &description.pixelFormat},
        {false, kRegionX, &description.regionX},
        {false, kRegionY, &description.regionY},
    };
    return session.ReadRegisterList(list);
}

// ---- The receiver ----------------------------------------------------------

tTcStatus cTcGigEStreamChannel::StartReceiver(uint16_t port)
{
    // An existing filter is reused while its device stays bound, and an existing collector is
    // reused from then on. The choice between the two is made only while neither exists.
    if (filter) {
        if (filter->IsBound())
            return StartFilter(port);
        Trace("The packet-filter device no longer serves the adapter; the collector takes over");
        filter->AbortAll().Ignore();
        // Cleared before the filter is moved away, so frame calls get BadSequence until the
        // collector has started.
        receiver = nullptr;
        // Kept instead of destroyed, so a pointer that a frame call copied from receiver earlier
        // stays valid. The move leaves filter null, which sends this start and later ones to the
        // collector.
        retired.push_back(std::move(filter));
    } else if (!collector) {
        if (tTcStatus chosen = ChooseFilter(port); chosen.Failed())
            return chosen;
        if (filter)
            return StartFilter(port);
    }
    tTcStatus result;
    if (!collector) {
        result = MakeReceiver(port);
    } else {
        // Nothing of the collector's may change while its thread runs.
        StopThread();
        collector->Reset();
        // The packet size may differ from that of the last start, and the collector refuses to
        // change it while its thread runs. A port of 0 below keeps the port it already has.
        result = collector->SetPacketSize(session.PacketSize());
        if (result.Ok() && port != 0 && port != collector->LocalPort())
            result = collector->ChangePort(port);
        collector->SetTimestampFrequency(session.TickFrequency());
        if (result.Ok())
            result = Launch();
    }
    if (result.Ok() && multicast) {
        result = collector->JoinGroup(multicastGroup);
        // Remembered so that stopping leaves the group only after a successful join.
        joined = result.Ok();
    }
    return result;
}

tTcStatus cTcGigEStreamChannel::MakeReceiver(uint16_t port)
{
    sTcCollectorConfig config;
    std::memcpy(config.adapterMac, session.AdapterMac(), kTcMacSize);
    config.cameraAddress = session.DeviceAddress();
    config.port = port;
    config.packetSize = session.PacketSize();
    config.resend = (session.Capability() & kCapabilityResend) != 0;
    config.sensorBitDepth = session.BitDepth();
    config.sensorWidth = session.SensorWidth();
    config.sensorHeight = session.SensorHeight();
    std::unique_ptr<cTcGigECollector> made(new (std::nothrow) cTcGigECollector(config, *this));
    if (!made)
        return tTcStatus::NoMemory;
    // The constructor reports its failures through Status. Returning here destroys the object and
    // leaves collector empty, so the next start tries afresh.
    if (made->Status().Failed())
        return made->Status();
    made->SetTimestampFrequency(session.TickFrequency());
    // Stored before the launch because Launch and StopThread work on the member.
    collector = std::move(made);
    tTcStatus launched = Launch();
    // A timed-out wait can leave the thread running, so it must have ended before the collector is
    // destroyed.
    if (launched.Failed()) {
        // No frame can have reached a receiver that never ran.
        StopThread();
        collector.reset();
        return launched;
    }
    receiver = collector.get();
    return tTcStatus::Success;
}

tTcStatus cTcGigEStreamChannel::ChooseFilter(uint16_t port)
{
    // The value "0" selects the collector and "1" insists on the filter, making its failure the
    // result. Unset or any other value tries the filter and falls back to the collector.
    const char* wanted = std::getenv("TESSRA_PACKET_RING");
    if (wanted && std::strcmp(wanted, "0") == 0)
        return tTcStatus::Success;
    bool required = wanted && std::strcmp(wanted, "1") == 0;
    if (!TcIsDriverBound(session.AdapterMac())) {
        if (!required)
            return tTcStatus::Success;
        Trace("TESSRA_PACKET_RING=1: no packet-filter device serves the camera's adapter");
        return tTcStatus::Resources;
    }
    uint32_t host = 0;
    if (tTcStatus result = session.HostAddress(host); result.Failed())
        return result;
    std::unique_ptr<cTcGigEFilter> made(new (std::nothrow)
                                            cTcGigEFilter(session.AdapterMac(), host, port));
    tTcStatus result = made ? made->Status() : tTcStatus::NoMemory;
    if (result.Failed()) {
        Trace("The packet-filter device cannot take the stream (status %u)%s", result.Code(),
              required ? "" : "; the collector receives it");
        // Success with filter still null is what tells StartReceiver to use the collector.
        return required ? result : tTcStatus::Success;
    }
    filter = std::move(made);
    return tTcStatus::Success;
}

tTcStatus cTcGigEStreamChannel::StartFilter(uint16_t port)
{
    tTcStatus result = tTcStatus::Success;
    // Port 0 means no particular port is wanted, so the filter keeps its own.
    if (port != 0 && port != filter->LocalPort())
        result = filter->ChangePort(port);
    filter->SetTimestampFrequency(session.TickFrequency());
    sTcFilterConfig config;
    const gvcp::Mac& mac = session.DeviceMac();
    // The address arrives as two numbers, the first two bytes in high and the other four in low:
    // high 0x0011 and low 0x22334455 give 00 11 22 33 44 55.
    const uint8_t cameraMac[kTcMacSize] = {
        static_cast<uint8_t>(mac.high >> 8), static_cast<uint8_t>(mac.high),
        static_cast<uint8_t>(mac.low >> 24), static_cast<uint8_t>(mac.low >> 16),
        static_cast<uint8_t>(mac.low >> 8),  static_cast<uint8_t>(mac.low)};
    std::memcpy(config.cameraMac, cameraMac, kTcMacSize);
    config.cameraAddress = session.DeviceAddress();
    config.controlPort = session.Controller().LocalPort();
    config.packetSize = session.PacketSize();
    config.resend = (session.Capability() & kCapabilityResend) != 0;
    config.sensorBitDepth = session.BitDepth();
    config.sensorWidth = session.SensorWidth();
    config.sensorHeight = session.SensorHeight();
    if (result.Ok())
        result = filter->Configure(config);
    if (result.Ok()) {
        // The engine's resend requests leave through this session's controller.
        routedPort = config.controlPort;
        // Routed before the start, so that a request caused by the first packets already finds its
        // way. The port is remembered because StopFilter must clear the route under the same
        // number.
        TcSetRingResendRoute(routedPort, this);
        result = filter->Start();
    }
    if (result.Ok() && multicast) {
        result = filter->JoinGroup(multicastGroup);
        joined = result.Ok();
    }
    // A filter that failed on the way is not published to the frame calls.
    if (result.Ok())
        receiver = filter.get();
    return result;
}

void cTcGigEStreamChannel::StopFilter()
{
    if (joined)
        filter->LeaveGroup().Ignore();
    joined = false;
    // The device's stream ends with the session either way.
    if (filter->Stop().Ok())
        filter->Unregister().Ignore();
    // Cleared after the stop, so no route keeps pointing at this channel. With joined and
    // routedPort reset, a repeated stop, such as the destructor's, skips both steps.
    if (routedPort != 0)
        TcSetRingResendRoute(routedPort, nullptr);
    routedPort = 0;
}

uint16_t cTcGigEStreamChannel::ReceiverPort() const
{
    // The filter takes precedence, as it does in StopReceiver.
    if (filter)
        return filter->LocalPort();
    return collector ? collector->LocalPort() : 0;
}

tTcStatus cTcGigEStreamChannel::Launch()
{
    // Starting only sets the thread going; success needs its report within 2000 ms.
    tTcStatus result = collector->Start();
    if (result.Ok())
        result = collector->WaitStarted(kStartLimitMs);
    return result;
}

void cTcGigEStreamChannel::StopReceiver()
{
    if (filter) {
        StopFilter();
        return;
    }
    if (!collector)
        return;
    if (joined)
        collector->LeaveGroup().Ignore(); // the socket leaves the group when it closes anyway
    joined = false;
    StopThread();
}

void cTcGigEStreamChannel::StopThread()
{
    // Returns only once the thread has ended, however many one-second rounds that takes, because
    // resetting, resizing and destroying the collector all depend on it.
    while (collector->IsRunning()) {
        collector->Stop().Ignore(); // asked again each round
        if (collector->Wait(kStopRoundMs).Ok())
            break;
        Trace("Waiting for the stream collector to stop");
    }
}

// Unlike SetStreaming(false), this stops the receiving without writing to the camera.
void cTcGigEStreamChannel::Halt()
{
    StopReceiver();
    streaming = false;
}

// ---- Frames ----------------------------------------------------------------

tTcStatus cTcGigEStreamChannel::QueueFrame(sTcFrame* frame, uint32_t slot)
{
    if (!session.IsPresent())
        return tTcStatus::Unplugged;
    // Copied once, so that the null check and the call use the same pointer.
    pTcStreamReceiver* target = receiver;
    if (!target)
        return tTcStatus::BadSequence;
    // These values come from the last description read, not from the camera at this moment.
    frame->Width = description.width;
    frame->Height = description.height;
    frame->RegionX = description.regionX;
    frame->RegionY = description.regionY;
    // A code the library does not know leaves the frame's format alone: the
    // image is never shown as some other format.
    TcFindImageFormat(description.pixelFormat, frame->Format);
    return target->Queue(frame, slot);
}

tTcStatus cTcGigEStreamChannel::NextFrame(sTcFrame*& frame, uint32_t& slot)
{
    pTcStreamReceiver* source = receiver;
    if (!source)
        return tTcStatus::BadSequence;
    tTcStatus result = source->NextDone(frame, slot);
    // The pointer decides, not the result: a frame handed over with a failing status still gets
    // its bit depth and pattern.
    if (!frame)
        return result;
    frame->BitDepth = TcFrameBitDepth(frame->Format, session.BitDepth());
    // The colour of the first pixel depends on where the region starts: moved one pixel to the
    // right, an RGGB pattern reads as GRBG.
    if (session.SensorType() == 1 && TcIsBayer(frame->Format))
        frame->BayerPattern = TcBayerPhase(static_cast<eTcBayerPattern>(session.BayerPattern()),
                                           frame->RegionX, frame->RegionY);
    return result;
}

tTcStatus cTcGigEStreamChannel::FlushFrames()
{
    pTcStreamReceiver* target = receiver;
    return target ? target->AbortAll() : tTcStatus::BadSequence;
}

bool cTcGigEStreamChannel::GetStats(sTcStreamStats& stats)
{
    pTcStreamReceiver* source = receiver;
    // False means no receiver has been published, and stats is left untouched. After a stop the
    // last receiver still answers.
    if (!source)
        return false;
    source->GetStats(stats);
    return true;
}

bool cTcGigEStreamChannel::GetCauses(sTcStreamCauses& causes)
{
    pTcStreamReceiver* source = receiver;
    if (!source)
        return false;
    source->GetCauses(causes);
    return true;
}
