// One stream of the packet-ring engine: its ring on the adapter, the
// frame-assembly core shared with the collector, the queue requests in the
// order they were issued, and a thread ("GvRing") that walks the ring,
// feeds the assembler, runs its 100 ms scan and completes requests.
//
// The assembler and the request list are used only under the stream lock,
// by the thread per batch of blocks and by callers aborting or reading the
// statistics. Requests complete strictly in order: a frame the assembler
// hands back early waits for those issued before it.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <thread>
#include <vector>

#include "capture/FrameQueue.h"
#include "core/Locker.h"
#include "core/UniqueFd.h"
#include "gige/filter/FilterDevice.h"
#include "gige/filter/PacketRingSocket.h"
#include "gige/stream/Assembler.h"

struct sTcRingStreamConfig {
    uint32_t interfaceIndex = 0;
    sTcRingMatch match;
    uint16_t controlPort = 0; // where resend requests go, see PacketRingResend.h
    sTcAssemblySetup setup;
};

class cTcRingStream : private pTcRingReader, private pTcResendSink {
public:
    // Status(): NoMemory when the parts cannot be made.
    explicit cTcRingStream(const sTcRingStreamConfig& config);
    ~cTcRingStream() override;
    cTcRingStream(const cTcRingStream&) = delete;
    cTcRingStream& operator=(const cTcRingStream&) = delete;

    tTcStatus Status() const { return status; }
    const sTcRingStreamConfig& Config() const { return config; }

    // Opens the ring and starts the thread; again after a Stop.
    tTcStatus Start();
    // Ends the thread and closes the ring; what is outstanding completes
    // as aborted, as nothing could fill it any more.
    void Stop();
    bool Running() const { return thread.joinable(); }

    // A queue-frame request: pending until its frame completes.
    tTcStatus Submit(sTcFilterRequest& request);
    // Every outstanding request completes as aborted, in order; returns
    // once they all have.
    void Abort();
    sTcStreamStats Stats();
    sTcStreamCauses Causes();

private:
    struct sEntry {
        sTcFilterRequest* request = nullptr;
        sTcFrame frame{};
        bool finished = false;
    };
    struct sResend {
        uint16_t blockId;
        uint32_t first;
        uint32_t last;
    };

    void Run();
    // How long the thread may wait: until the next scan, or sooner when a
    // gap's time in the reorder window is up.
    int WaitMs(std::chrono::steady_clock::time_point lastScan) TC_REQUIRES(mutex);
    void Wake();
    void Datagram(const uint8_t* payload, uint32_t length) override TC_REQUIRES(mutex);
    void RequestResend(uint16_t blockId, uint32_t firstPacket, uint32_t lastPacket) override
        TC_REQUIRES(mutex);
    // Takes what the assembler handed back and completes the requests at
    // the head of the list that are done.
    void CompleteFinished() TC_REQUIRES(mutex);
    void SendResends(const std::vector<sResend>& taken);
    // The completion record of a finished request.
    static void FillOutput(const sEntry& entry);

    const sTcRingStreamConfig config;
    tTcStatus status;
    cTcFrameQueue pending;
    cTcFrameQueue done;

    cTcMutex mutex{{"ring stream", eTcLockLevel::RingStream}};
    std::unique_ptr<cTcGvspAssembler> assembler TC_PT_GUARDED_BY(mutex);
    std::deque<std::unique_ptr<sEntry>> outstanding TC_GUARDED_BY(mutex);
    // Completed entries kept for the next requests: no allocation per frame.
    static constexpr size_t kSpareEntries = 128;
    std::vector<std::unique_ptr<sEntry>> spare TC_GUARDED_BY(mutex);
    std::vector<sResend> resends TC_GUARDED_BY(mutex); // sent once the lock is let go
    uint32_t hostDropped TC_GUARDED_BY(mutex) = 0;     // frames the full ring dropped

    // The thread's while it runs; Start and Stop otherwise.
    cTcPacketRing ring;
    cTcUniqueFd wakeFd;
    std::atomic<bool> stopping{false};
    std::thread thread;
};
