// The message-channel listener of a master session ("GvLister"): a drone
// thread with a UDP port the camera sends its events to. It acknowledges an
// event packet that asks for it before it hands the entries on, so slow
// application callbacks never hold the camera up, and turns each entry into
// a public event record.
//
// Only packets from the camera's own address count: anything else on the
// port is dropped unanswered (by the kernel's socket filter, and again on
// the thread), as are datagrams the kernel cut and packets whose length
// field claims more than arrived.
#pragma once

#include <atomic>
#include <cstdint>
#include <netinet/in.h>

#include "core/Drone.h"
#include "core/Port.h"
#include "gige/control/GvcpFormat.h"
#include "tessra.h"

// Hears the records of one event packet, on the listener's thread, after
// the acknowledgement has left.
class pTcGigEEventObserver {
public:
    virtual ~pTcGigEEventObserver() = default;
    virtual void OnEvents(const sTcCameraEvent* records, uint32_t count) = 0;
};

class cTcGigEListener : public pTcDrone {
public:
    // adapterMac all zero (or nullptr): an any-address port; otherwise one
    // tied to that adapter. deviceAddress (host order): where the camera's
    // packets come from.
    cTcGigEListener(const uint8_t* adapterMac, uint32_t deviceAddress,
                    pTcGigEEventObserver* observer);
    ~cTcGigEListener() override;

    // The port the camera is told to send to (host order).
    uint16_t LocalPort() const { return port.LocalPort(); }
    // Datagrams from other senders that reached the thread; the kernel's
    // filter on the port leaves next to none.
    uint32_t ForeignDatagrams() const { return foreignDatagrams.load(std::memory_order_relaxed); }

protected:
    tTcStatus OnStart() override;
    tTcStatus OnStop(tTcStatus code) override;
    void OnPort(int32_t id) override;

private:
    static constexpr int32_t kPortId = 1;

    void OnDatagram(uint32_t size, const sockaddr_in& source);
    void Acknowledge(uint16_t requestId, const sockaddr_in& source);

    pTcGigEEventObserver* const observer;
    const uint32_t deviceAddress;
    cTcPort port;
    std::atomic<uint32_t> foreignDatagrams{0};

    // The listener's thread only.
    uint8_t receiveBuffer[gvcp::kBufferSize] = {};
    uint8_t ackBuffer[gvcp::kHeaderSize] = {};
    gvcp::EventEntry entries[gvcp::kMaxEventEntries] = {};
    sTcCameraEvent records[gvcp::kMaxEventEntries] = {};
};
