// The network front end of a simulated camera: GVCP on UDP 3956 of one
// interface, stream channel 0, message channel, loader announcements and a
// control interface for faults. Wraps a CameraModel.
//
// Threads: a control thread (GVCP, message channel, control socket) and a
// stream thread. The model and the fault settings are guarded by one mutex.
#pragma once

#include "CameraModel.h"
#include "Faults.h"
#include "GvcpCodec.h"
#include "Pacer.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct mmsghdr;

namespace camsim {

struct DeviceConfig {
    std::string interface; // the camera's network interface
    Profile profile;
    MacAddress mac; // all zero: taken from the interface
    std::string userName;
    std::uint32_t serialNumber = 1;
    std::string controlPath; // unix socket for control commands; empty: none
    bool loaderUnicast = false;
    std::vector<std::string> faults; // control commands applied before the camera goes live
};

class Device : private ModelHooks {
public:
    explicit Device(DeviceConfig config);
    ~Device() override;
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    // Applies the configured faults, opens the sockets and starts both
    // threads; false with `error` set on failure.
    bool start(std::string& error);
    void stop();

    // One control command (faults, "name", "ip", "take-control",
    // "release-control", "status"); answers "ok ..." or "error ...".
    std::string control(const std::string& line);

    MacAddress mac() const { return identity_.mac; }

private:
    struct Block {
        std::uint16_t id = 0;
        Geometry geometry;
        std::uint64_t timestamp = 0;
        std::uint32_t packetSize = 0;
        std::vector<std::uint8_t> data;
        std::vector<bool> resent; // by packet id: sent again once already
    };
    struct Delayed {
        std::uint64_t dueMs;
        Datagram datagram;
    };

    // ModelHooks, called with mutex_ held
    void onTestPacket(std::uint32_t size) override;
    void onResend(const ResendRequest& request) override;
    void onAcquisition(bool running) override;
    void onTrigger() override;
    void onAddressChange(std::uint32_t ip, std::uint32_t mask, std::uint32_t gateway) override;

    bool openSockets(std::string& error);
    bool setMulticastInterface(std::string& error);
    bool readInterface(std::string& error);
    void controlLoop();
    void receiveGvcp(std::uint64_t now);
    void receiveMessageAcks();
    void serviceEvents(std::uint64_t now);
    void serviceControlSocket(int fd, bool listening);
    void sendDatagram(const Datagram& d);
    void applyAddress(std::uint32_t ip, std::uint32_t mask);
    void queueEvent(unsigned bit, std::uint16_t blockId);

    void streamLoop();
    void sendFrame(Block& block, const StreamSetup& setup, const Faults& faults);
    void sendResend(const ResendRequest& request, const StreamSetup& setup);
    void sendTestPacket(std::uint32_t size, const StreamSetup& setup);
    // A frame's packets (servingResends: with requested packets sent between
    // them) or a resend's.
    void sendPackets(const StreamSetup& setup, std::vector<std::vector<std::uint8_t>>& headers,
                     const std::vector<std::pair<const std::uint8_t*, std::size_t>>& payloads,
                     bool servingResends);
    void serveResends(const StreamSetup& setup);
    void sendBatch(mmsghdr* messages, std::size_t count);
    void sleepUntil(std::uint64_t dueNs) const;
    std::uint64_t ticksNow() const;

    DeviceConfig config_;
    Identity identity_;
    std::unique_ptr<CameraModel> model_;
    Faults faults_;
    mutable std::mutex mutex_;
    std::condition_variable streamWake_;

    int gvcpSocket_ = -1, messageSocket_ = -1, streamSocket_ = -1, wakeFd_ = -1,
        controlListen_ = -1;
    std::vector<int> controlClients_;
    std::atomic<bool> stopping_{false};
    std::thread controlThread_, streamThread_;
    std::chrono::steady_clock::time_point epoch_ = std::chrono::steady_clock::now();

    // guarded by mutex_
    std::deque<ResendRequest> resends_;
    std::deque<std::uint32_t> testPackets_;
    std::deque<EventEntry> events_;
    bool triggerPending_ = false;
    bool acquisitionStarted_ = false;
    bool addressPending_ = false;
    std::uint32_t pendingIp_ = 0, pendingMask_ = 0;
    std::uint32_t frameNumber_ = 0;
    std::uint16_t nextBlockId_ = 1;
    std::vector<Block> history_; // recent blocks for resends, ring by id

    // control thread only
    std::deque<Delayed> delayed_;
    std::vector<std::uint8_t> eventPacket_;
    std::uint16_t eventRequestId_ = 0;
    std::uint64_t eventRetryAt_ = 0;
    std::uint32_t eventTriesLeft_ = 0;
    Peer eventDestination_;
    std::uint64_t nextAnnounceMs_ = 0;

    // stream thread only
    Pacer pacer_;
    // Written by the stream thread, read by "status".
    std::atomic<std::uint64_t> packetsDropped_{0}, packetsResent_{0};
    // Packets asked for again after they had been resent once: a host that
    // asks for an id twice wastes the link.
    std::atomic<std::uint64_t> packetsRerequested_{0};
    // GVCP datagrams taken on the control port (not while unplugged), read by
    // "status": tests count a host's round trips with it.
    std::uint64_t commandsReceived_ = 0;
};

} // namespace camsim
