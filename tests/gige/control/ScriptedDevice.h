// A GVCP device on the loopback address whose answers a test scripts: it
// records every datagram it receives and answers through a responder
// function (no answer when the responder returns nothing).
#pragma once

#include <arpa/inet.h>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

using tBytes = std::vector<uint8_t>;

class ScriptedDevice {
public:
    using Responder = std::function<std::optional<tBytes>(const tBytes& command)>;

    // port 0: any free port. The test binaries run in a private network
    // namespace, so the GVCP port itself is free to take, on any loopback
    // address (127.0.0.2 for a second device, say) or on 0.0.0.0, where
    // broadcasts arrive too.
    explicit ScriptedDevice(uint16_t port = 0, const char* ip = "127.0.0.1");
    ~ScriptedDevice();

    void SetResponder(Responder responder);
    sockaddr_in Address() const { return address; }
    std::vector<tBytes> Received();
    size_t ReceivedCount();
    // Waits up to timeoutMs until at least count datagrams arrived.
    bool WaitForCount(size_t count, int timeoutMs);
    // Sends a datagram of the device's own accord (a late answer, or a
    // neighbour's answer to a broadcast it heard).
    void Send(const sockaddr_in& to, const tBytes& datagram);
    // 127.0.0.1 at a port (host order).
    static sockaddr_in Loopback(uint16_t port);

    // Builders of answers.
    static tBytes Ack(uint16_t status, uint16_t answer, uint16_t ackId, const tBytes& payload = {});
    static uint16_t RequestId(const tBytes& command)
    {
        return uint16_t(command[6] << 8 | command[7]);
    }
    static uint16_t Code(const tBytes& command) { return uint16_t(command[2] << 8 | command[3]); }
    static uint32_t Word(const tBytes& bytes, size_t at);
    static tBytes Words(std::initializer_list<uint32_t> values);

private:
    void Serve();

    int fd = -1;
    sockaddr_in address{};
    std::atomic<bool> stopping{false};
    std::mutex mutex;
    Responder responder;
    std::vector<tBytes> received;
    std::thread thread;
};
