#include "gige/control/Listener.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>

#include "core/SocketFilter.h"
#include "core/Trace.h"

namespace {

bool IsZeroMac(const uint8_t* mac)
{
    static const uint8_t kNone[kTcMacSize] = {};
    return !mac || std::memcmp(mac, kNone, kTcMacSize) == 0;
}

sTcCameraEvent RecordOf(const gvcp::EventEntry& entry)
{
    sTcCameraEvent record{};
    record.Id = entry.eventId;
    record.TimeLow = static_cast<uint32_t>(entry.timestamp);
    record.TimeHigh = static_cast<uint32_t>(entry.timestamp >> 32);
    record.Words[0] = entry.blockId;
    return record;
}

} // namespace

cTcGigEListener::cTcGigEListener(const uint8_t* adapterMac, uint32_t device,
                                 pTcGigEEventObserver* eventObserver)
    : observer(eventObserver),
      deviceAddress(device),
      port(!IsZeroMac(adapterMac) ? cTcPort(kPortId, adapterMac, 0) : cTcPort(kPortId, 0))
{
    SetName("GvLister");
    Inherit(port.Status());
    // A flood from other hosts is dropped by the kernel before it costs a
    // wake-up; the sender check in OnPort stays for what slips by.
    if (port.Status().Ok() && TcAcceptOnlyFrom(port.Handle(), deviceAddress).Failed())
        Trace("event socket filter refused (%s): other senders are dropped in user space",
              strerror(errno));
}

cTcGigEListener::~cTcGigEListener()
{
    StopAndWait();
}

tTcStatus cTcGigEListener::OnStart()
{
    if (tTcStatus result = Attach(port); result.Failed())
        return result;
    return pTcDrone::OnStart();
}

tTcStatus cTcGigEListener::OnStop(tTcStatus code)
{
    Detach(port).Ignore(); // not attached when the start failed
    return pTcDrone::OnStop(code);
}

void cTcGigEListener::OnPort(int32_t)
{
    sockaddr_in source{};
    uint32_t received = 0;
    // A datagram longer than the buffer was cut by the kernel: refused here.
    if (port.ReceiveFrom(&source, receiveBuffer, sizeof receiveBuffer, received).Failed())
        return;
    if (source.sin_addr.s_addr != htonl(deviceAddress)) {
        foreignDatagrams.fetch_add(1, std::memory_order_relaxed);
        return; // not the camera: neither answered nor believed
    }
    OnDatagram(received, source);
}

void cTcGigEListener::OnDatagram(uint32_t size, const sockaddr_in& source)
{
    gvcp::CommandHeader header;
    uint32_t count = 0;
    gvcp::MessageKind kind = gvcp::ParseMessage(receiveBuffer, size, header, entries, count);
    if (kind != gvcp::MessageKind::Event && kind != gvcp::MessageKind::EventData)
        return;
    if (header.flags & gvcp::kFlagAckRequired)
        Acknowledge(header.requestId, source);
    if (kind != gvcp::MessageKind::Event)
        return; // event data is acknowledged, never read
    for (uint32_t i = 0; i < count; ++i)
        records[i] = RecordOf(entries[i]);
    if (observer)
        observer->OnEvents(records, count);
}

void cTcGigEListener::Acknowledge(uint16_t requestId, const sockaddr_in& source)
{
    uint32_t length = gvcp::BuildEventAck(ackBuffer, sizeof ackBuffer, requestId);
    uint32_t sent = 0;
    // A lost acknowledgement makes the camera send the packet again.
    port.SendTo(source, ackBuffer, length, sent).Ignore();
}
