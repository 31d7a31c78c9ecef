// A minimal host side for talking to simulated cameras in the lab: GVCP
// commands and a GVSP receiver with packet resend. Written from the byte
// layouts by hand, apart from both the simulator and the library.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tessra::test {

std::uint32_t parseAddress(const std::string& dotted);

struct DiscoveryAnswer {
    std::string mac;
    std::uint32_t address = 0; // from the payload
    std::uint32_t source = 0;  // the datagram's sender
    std::string userName;
};

// Broadcasts DISCOVERY_CMD (broadcast answers allowed) and collects answers.
std::vector<DiscoveryAnswer> discoverCameras(int waitMs, const char* adapter = "lab0");

class GvcpPeer {
public:
    explicit GvcpPeer(const std::string& cameraAddress);
    ~GvcpPeer();
    GvcpPeer(const GvcpPeer&) = delete;
    GvcpPeer& operator=(const GvcpPeer&) = delete;

    // GVCP status of the answer, or -1 when none came within the retries.
    int readReg(std::uint32_t address, std::uint32_t& value);
    int writeReg(std::uint32_t address, std::uint32_t value);
    void requestResend(std::uint16_t block, std::uint32_t first, std::uint32_t last);
    void setTimeoutMs(int ms) { timeoutMs_ = ms; }

private:
    int transact(std::uint16_t code, const std::vector<std::uint8_t>& payload,
                 std::vector<std::uint8_t>& answer);

    int fd_ = -1;
    std::uint32_t camera_;
    std::uint16_t id_ = 0;
    int timeoutMs_ = 200;
};

struct StreamResult {
    int complete = 0;
    int incomplete = 0;
    int resendRequests = 0;
    std::uint16_t lastBlock = 0;
    std::uint32_t width = 0, height = 0, pixelFormat = 0;
    std::vector<std::uint8_t> lastImage;
    std::size_t lastPayloadBytes = 0; // image bytes the camera sent for that block
};

class StreamReceiver {
public:
    StreamReceiver();
    ~StreamReceiver();
    StreamReceiver(const StreamReceiver&) = delete;
    StreamReceiver& operator=(const StreamReceiver&) = delete;

    std::uint16_t port() const { return port_; }
    // Joins a multicast group on the lab adapter `host`; false on refusal.
    bool joinGroup(std::uint32_t group, std::uint32_t host);
    int socket() const { return fd_; }
    // Collects blocks until `frames` have finished (complete or given up) or
    // the time is over. `control` (may be null) gets a heartbeat read every
    // second and, when `resend` is set, the requests for missing packets.
    StreamResult receive(int frames, int timeoutMs, std::uint32_t packetSize, GvcpPeer* control,
                         bool resend);

private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
};

} // namespace tessra::test
