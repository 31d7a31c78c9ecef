// A control session's stream channel 0: points the camera's stream at a
// receiver (master) or joins the multicast stream another host set up
// (monitor), reads the image description at stream start, passes frames to
// the receiver and completes what the receiver cannot know.
//
// The receiver is made at the first stream start: a packet-filter device's
// stream when a device serves the adapter, else the collector. It is kept
// until the session is destroyed: the frame looper takes finished frames
// from it without the camera lock. A filter stream the device no longer
// serves gives way to a collector but is kept aside until then.
// Everything else runs under the camera lock.
//
// TESSRA_PACKET_RING=0 never uses a filter device; =1 makes a stream start
// fail, with the reason traced, when no filter device can take the stream.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "gige/filter/GigEFilter.h"
#include "gige/stream/Collector.h"

class cTcGigESession;

// The default multicast group until one is set.
inline constexpr uint32_t kTcDefaultMulticastGroup = 0xEFFF0001; // 239.255.0.1

class cTcGigEStreamChannel : private pTcResendSink {
public:
    explicit cTcGigEStreamChannel(cTcGigESession& session);
    // Stops the receiver's thread.
    ~cTcGigEStreamChannel() override;

    cTcGigEStreamChannel(const cTcGigEStreamChannel&) = delete;
    cTcGigEStreamChannel& operator=(const cTcGigEStreamChannel&) = delete;

    tTcStatus SetStreaming(bool on);
    bool Streaming() const { return streaming; }
    // The device was lost: the stream counts as off.
    void OnLost() { streaming = false; }
    // The session closes: the receiver's thread ends, the receiver stays.
    void Halt();

    tTcStatus QueueFrame(sTcFrame* frame, uint32_t slot);
    tTcStatus NextFrame(sTcFrame*& frame, uint32_t& slot);
    tTcStatus FlushFrames();
    // False, and nothing written, before the first stream start.
    bool GetStats(sTcStreamStats& stats);
    bool GetCauses(sTcStreamCauses& causes);
    bool UsesFilter() const { return filter && receiver.load() == filter.get(); }

    void SetMulticast(bool on) { multicast = on; }
    bool Multicast() const { return multicast; }
    void SetMulticastGroup(uint32_t group) { multicastGroup = group; } // host order
    uint32_t MulticastGroup() const { return multicastGroup; }

private:
    void RequestResend(uint16_t blockId, uint32_t firstPacket, uint32_t lastPacket) override;

    tTcStatus StartMaster();
    tTcStatus StartMonitor();
    // Makes the receiver, or readies the one there, and starts its thread
    // on this port (0: the system chooses, or the port it has).
    tTcStatus StartReceiver(uint16_t port);
    tTcStatus MakeReceiver(uint16_t port);
    // Makes a filter stream when the device serves the adapter (or the
    // environment insists); Success with none otherwise.
    tTcStatus ChooseFilter(uint16_t port);
    tTcStatus StartFilter(uint16_t port);
    void StopFilter();
    tTcStatus Launch();
    uint16_t ReceiverPort() const;
    // Leaves the group and ends the receiver's thread.
    void StopReceiver();
    void StopThread();
    tTcStatus ReadDescription();

    // The image description read at stream start.
    struct sDescription {
        uint32_t width = 0;
        uint32_t height = 0;
        uint32_t regionX = 0;
        uint32_t regionY = 0;
        uint32_t pixelFormat = 0;
    };

    cTcGigESession& session;
    std::unique_ptr<cTcGigECollector> collector;
    std::unique_ptr<cTcGigEFilter> filter;
    // Filter streams given up while the frame looper may still hold them.
    std::vector<std::unique_ptr<cTcGigEFilter>> retired;
    // The control port the packet-ring engine routes resends by; 0: none.
    uint16_t routedPort = 0;
    // The filter stream or collector once it has started; read by the frame
    // looper.
    std::atomic<pTcStreamReceiver*> receiver{nullptr};
    sDescription description;
    uint32_t multicastGroup = kTcDefaultMulticastGroup;
    bool multicast = false;
    bool joined = false;
    std::atomic<bool> streaming{false};
};
