// The least a host can do with a stream: a plain UDP socket read in batches
// with recvmmsg, each payload copied once into a frame buffer at its offset.
// No resends and no protocol logic beyond the ids that place a payload: the
// floor the library's collector is measured against. The socket keeps the
// system's default receive buffer.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

class BareReceiver {
public:
    struct sFigures {
        uint64_t packets = 0;
        uint64_t bytes = 0;            // image bytes placed
        uint64_t framesComplete = 0;   // every byte of the frame arrived
        uint64_t framesIncomplete = 0; // overtaken or ended short
        int64_t cpuNs = 0;             // the receiving thread's CPU time
    };

    // `packetSize` counts IP and UDP headers, as the camera's register does.
    BareReceiver(uint32_t frameBytes, uint32_t packetSize);
    ~BareReceiver();
    BareReceiver(const BareReceiver&) = delete;
    BareReceiver& operator=(const BareReceiver&) = delete;

    // Opens the socket and starts the thread; false when the socket fails.
    bool Start();
    uint16_t Port() const { return port; }
    sFigures Read() const;

private:
    void Loop();
    void Take(const uint8_t* packet, size_t length);
    void EndBlock();

    const uint32_t frameBytes;
    const uint32_t perPacket;
    int fd = -1;
    uint16_t port = 0;
    std::thread thread;
    std::atomic<bool> stopping{false};
    std::vector<uint8_t> frame;
    uint16_t block = 0, ended = 0;
    uint64_t blockBytes = 0;
    std::atomic<uint64_t> packets{0}, bytes{0}, complete{0}, incomplete{0};
};
