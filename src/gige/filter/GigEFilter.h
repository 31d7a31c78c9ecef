// The stream receiver for hosts where a packet-filter device takes the
// stream off the adapter and assembles images straight into the frame
// buffers: one asynchronous device request per queued frame, completed by
// the device in queueing order.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "core/Base.h"
#include "core/Locker.h"
#include "core/Port.h"
#include "gige/filter/FilterDevice.h"
#include "gige/stream/StreamReceiver.h"

// What the session knows of the camera's stream; the object adds the
// adapter's own addresses and the stream port.
struct sTcFilterConfig {
    uint8_t cameraMac[kTcMacSize] = {};
    uint32_t cameraAddress = 0xFFFFFFFF; // host order; all ones: no route
    uint16_t controlPort = 0;
    uint32_t packetSize = 0;
    bool resend = false;
    uint32_t sensorBitDepth = 0;
    uint32_t sensorWidth = 0;
    uint32_t sensorHeight = 0;
};

class cTcGigEFilter : public pTcStreamReceiver, public pTcBase {
public:
    // The device must answer the open; the port reserves the stream port
    // number on the adapter (0: the system chooses).
    cTcGigEFilter(const uint8_t adapterMac[kTcMacSize], uint32_t hostAddress, uint16_t port);
    // Aborts everything and waits until each issued request is back.
    ~cTcGigEFilter() override;

    cTcGigEFilter(const cTcGigEFilter&) = delete;
    cTcGigEFilter& operator=(const cTcGigEFilter&) = delete;

    tTcStatus Configure(const sTcFilterConfig& config);
    tTcStatus Start();
    tTcStatus Stop();
    tTcStatus Unregister();
    bool IsBound();
    void SetTimestampFrequency(uint64_t ticksPerSecond);
    tTcStatus ChangePort(uint16_t port);
    uint16_t LocalPort() const;
    tTcStatus JoinGroup(uint32_t group);
    tTcStatus LeaveGroup();
    uint32_t SensorBitDepth() const { return bitDepth; }

    tTcStatus Queue(sTcFrame* frame, uint32_t slot) override;
    tTcStatus NextDone(sTcFrame*& frame, uint32_t& slot) override;
    tTcStatus AbortAll() override;
    void GetStats(sTcStreamStats& stats) override;
    void GetCauses(sTcStreamCauses& causes) override;

    // At most this many frames wait in the device.
    static constexpr size_t kMaxOutstanding = 100;

private:
    struct sRecord {
        sTcFilterRequest request;
        sTcFrame* frame = nullptr;
        uint32_t slot = 0;
    };

    tTcStatus NewPort(uint16_t number, std::unique_ptr<cTcPort>& made);
    // A keyed request whose answer starts with the status word.
    tTcStatus Keyed(uint32_t code, uint8_t* output, uint32_t outputSize);
    void WriteKey(uint8_t* input) const;
    // A stop or abort: a NextDone asleep with nothing outstanding wakes.
    tTcStatus EndingRequest(uint32_t code);

    std::unique_ptr<pTcFilterDevice> device;
    uint8_t adapter[kTcMacSize] = {};
    uint32_t host = 0; // host order
    std::unique_ptr<cTcPort> port;
    uint32_t group = 0;
    bool joined = false;
    uint32_t bitDepth = 0;

    cTcMutex lock{{"filter requests", eTcLockLevel::FilterRequests}};
    std::deque<std::unique_ptr<sRecord>> outstanding TC_GUARDED_BY(lock);
    std::vector<std::unique_ptr<sRecord>> finished TC_GUARDED_BY(lock);
    // The record NextDone waits on, out of both lists meanwhile.
    size_t taken TC_GUARDED_BY(lock) = 0;
    std::condition_variable_any returned;
    // NextDone sleeps while nothing is outstanding, as the collector's
    // does: woken by a queued frame, an abort or a stop with nothing to
    // hand back, or the object's end.
    void WakeNextDone();
    std::condition_variable_any arrived;
    uint32_t wakeups TC_GUARDED_BY(lock) = 0;
    uint32_t sleepers TC_GUARDED_BY(lock) = 0;
    bool closing TC_GUARDED_BY(lock) = false;

    cTcMutex statsLock{{"filter statistics", eTcLockLevel::StreamStats}};
    sTcStreamStats saved TC_GUARDED_BY(statsLock);
    sTcStreamCauses savedCauses TC_GUARDED_BY(statsLock);
    float msPerTick TC_GUARDED_BY(statsLock) = 0;
};

// Whether the filter device serves this adapter.
bool TcIsDriverBound(const uint8_t adapterMac[kTcMacSize]);
// False when there is no device to ask; major and minor 0 when it does not
// answer the version.
bool TcDriverVersion(uint32_t& major, uint32_t& minor);
