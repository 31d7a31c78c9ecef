// The stream collector: a thread ("GvCollec") that receives a camera's GVSP
// datagrams on a UDP port, binds each new image to the oldest pending frame,
// writes payloads straight into the frame's buffer, asks for missing
// packets again, decides when a frame is complete or must be given up, and
// keeps the stream statistics.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>

#include "capture/FrameQueue.h"
#include "core/Drone.h"
#include "core/Event.h"
#include "core/Port.h"
#include "core/Signal.h"
#include "gige/stream/ResendSink.h"
#include "gige/stream/StreamReceiver.h"

struct sTcCollectorConfig {
    uint8_t adapterMac[kTcMacSize] = {}; // the adapter the port is bound to
    uint32_t cameraAddress = 0;          // host order; only its datagrams are taken
    uint16_t port = 0;                   // 0: the system chooses
    uint32_t packetSize = 0; // stream packet size, IP and UDP headers included; 0 or <= 36: 548
    bool resend = false;     // the camera resends and the session allows it
    uint32_t sensorBitDepth = 0;
    uint32_t sensorWidth = 0;  // upper limits for the geometry a leader announces;
    uint32_t sensorHeight = 0; // 0: not known, no limit (the buffer size still holds)
};

class cTcGvspAssembler;
class cTcBufferRing;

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
    void GetCauses(sTcStreamCauses& causes) override;

    // Moves the receiving to a new port on the same adapter and returns the
    // result; done by the thread when it runs, directly when it does not.
    // On failure the old port stays.
    tTcStatus ChangePort(uint16_t port);
    // Not while the thread runs (BadSequence): new receive buffers, derived
    // sizes and socket buffer for this stream packet size.
    tTcStatus SetPacketSize(uint32_t size);
    void SetTimestampFrequency(uint64_t ticksPerSecond);
    // Not while the thread runs (then it only reports): clears the
    // statistics, the frame-interval state and every block tracker.
    void Reset();
    uint16_t LocalPort() const;
    // Multicast membership of the port; it moves along with a port change.
    tTcStatus JoinGroup(uint32_t group); // host order
    tTcStatus LeaveGroup();
    // Datagrams from other senders that reached the thread; the kernel's
    // filter on the port leaves next to none.
    uint32_t ForeignDatagrams() const { return foreignDatagrams.load(std::memory_order_relaxed); }

protected:
    tTcStatus OnStart() override;
    tTcStatus OnStop(tTcStatus code) override;
    void OnPort(int32_t id) override;
    void OnSignal(int32_t id) override;
    void OnTick() override;

private:
    enum SignalerId : int32_t {
        AbortSignalId = 1,
        ChangePortSignalId = 2,
        PortId = 3,
    };

    // Datagrams per wake-up, and the least socket buffer in receive
    // buffers; the buffer holds at least kBufferedLine at the adapter's
    // line rate, so a stalled thread loses nothing for that long.
    static constexpr uint32_t kRingCount = 4;
    static constexpr uint32_t kSocketBufferPackets = 512;
    static constexpr std::chrono::milliseconds kBufferedLine{100};
    static constexpr std::chrono::milliseconds kScanPeriod{100};

    tTcStatus NewPort(uint16_t number, std::unique_ptr<cTcPort>& made);
    void FilterSenders(cTcPort& target);
    tTcStatus NewRing(uint32_t packetSize);
    void SizeSocketBuffer();
    void Receive();
    void NoteHostDrops(uint32_t socketDrops);
    void ScanWhenDue();
    void Publish();
    void ServeAbort();
    void ServePortChange();
    tTcStatus MovePort(uint16_t number);
    tTcStatus ReplacePort(uint16_t number);

    sTcCollectorConfig config;
    cTcFrameQueue pendingQueue;
    cTcFrameQueue doneQueue;
    cTcSignal abortSignal{AbortSignalId};
    cTcSignal changePortSignal{ChangePortSignalId};

    // The thread's from its start to its end (active), otherwise a caller's
    // under the loop lock.
    std::unique_ptr<cTcGvspAssembler> assembler;
    std::unique_ptr<cTcPort> port;
    std::unique_ptr<cTcBufferRing> ring;
    uint32_t receiveSize = 0;
    uint32_t sizes[kRingCount] = {};
    sockaddr_in sources[kRingCount] = {};
    std::chrono::steady_clock::time_point lastScan;
    bool bufferTraced = false;
    // Datagrams the system dropped for a full socket buffer: the count the
    // current socket reported last, and the total since the last reset.
    uint32_t socketDropsSeen = 0;
    uint32_t hostDropped = 0;
    bool filterTraced = false;
    std::atomic<uint32_t> foreignDatagrams{0};
    std::atomic<uint32_t> group{0}; // joined multicast group, host order; 0: none

    bool active TC_GUARDED_BY(lock) = false;
    // Aborts asked of the running thread and the last one it has served: a
    // caller returns once its own is served, so frames queued after its
    // call are never taken by it.
    uint64_t abortsAsked TC_GUARDED_BY(lock) = 0;
    uint64_t abortsServed TC_GUARDED_BY(lock) = 0;
    std::condition_variable_any abortServed;
    bool portChangeAsked TC_GUARDED_BY(lock) = false;
    uint16_t portChangeTo TC_GUARDED_BY(lock) = 0;
    cTcEvent portChanged; // carries the result

    mutable cTcMutex statsMutex{{"stream statistics", eTcLockLevel::StreamStats}};
    sTcStreamStats published TC_GUARDED_BY(statsMutex);
    sTcStreamCauses publishedCauses TC_GUARDED_BY(statsMutex);
};
