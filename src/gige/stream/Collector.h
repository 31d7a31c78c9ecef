// The stream collector: a thread ("GvCollec") that receives a camera's GVSP
// datagrams on a UDP port, binds each new image to the oldest pending frame,
// writes payloads straight into the frame's buffer, asks for missing
// packets again, decides when a frame is complete or must be given up, and
// keeps the stream statistics.
#pragma once

#include <cstdint>
#include <memory>

#include "core/Drone.h"
#include "core/Port.h"
#include "gige/stream/StreamReceiver.h"

// Where resend requests go: the session's command controller. Requests are
// queued and never waited for.
class pTcResendSink {
public:
    virtual ~pTcResendSink() = default;
    virtual void RequestResend(uint16_t blockId, uint32_t firstPacket, uint32_t lastPacket) = 0;
};

struct sTcCollectorConfig {
    uint8_t adapterMac[kTcMacSize] = {}; // the adapter the port is bound to
    uint32_t cameraAddress = 0;          // host order; only its datagrams are taken
    uint16_t port = 0;                   // 0: the system chooses
    uint32_t packetSize = 0; // stream packet size, IP and UDP headers included; 0 or <= 36: 548
    bool resend = false;     // the camera resends and the session allows it
    uint32_t sensorBitDepth = 0;
    uint32_t sensorWidth = 0; // upper limits for the geometry a leader announces
    uint32_t sensorHeight = 0;
};

class cTcGvspAssembler;

class cTcGigECollector : public pTcDrone, public pTcStreamReceiver {
public:
    // Construction status: NoMemory when any part cannot be allocated, else the
    // first failing part's status (the port's among them).
    cTcGigECollector(const sTcCollectorConfig& config, pTcResendSink& resend);
    ~cTcGigECollector() override;

    tTcStatus Queue(sTcFrame* frame, uint32_t slot) override;
    tTcStatus NextDone(sTcFrame*& frame, uint32_t& slot) override;
    tTcStatus AbortAll() override;
    void GetStats(sTcStreamStats& stats) override;

    // Moves the receiving to a new port on the same adapter and returns the
    // result; done by the thread when it runs, directly when it does not.
    tTcStatus ChangePort(uint16_t port);
    // Not while the thread runs: new receive buffers, derived sizes and
    // socket buffer for this stream packet size.
    tTcStatus SetPacketSize(uint32_t size);
    void SetTimestampFrequency(uint64_t ticksPerSecond);
    // Not while the thread runs: clears the statistics, the frame-interval
    // state and every block tracker.
    void Reset();
    uint16_t LocalPort() const;
    tTcStatus JoinGroup(uint32_t group); // host order
    tTcStatus LeaveGroup();

private:
    // Thread side; see the implementation.
};
