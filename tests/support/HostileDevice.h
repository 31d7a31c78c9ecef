// A GVCP peer at the far end of a test link: raw UDP on port 3956 from its
// own network namespace. It answers what the discoverer sends through a
// script, and sends on the test's word whatever a host on the segment
// might: made-up answers, floods of ids, loader announcements. Its packets
// are built here, byte by byte, not with the library's codec.
#pragma once

#include <netinet/in.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "StatusTesting.h"
#include "gige/control/GvcpFormat.h"
#include "support/PrivateNetwork.h"

using tBytes = std::vector<uint8_t>;

class HostileDevice {
public:
    // The answers to one received command, sent back to its sender.
    using Script = std::function<std::vector<tBytes>(const tBytes& command)>;

    // Bound to address (host order) port 3956 inside where; address 0 binds
    // the any-address, which also hears broadcasts.
    HostileDevice(tctest::cTestNamespace& where, uint32_t address);
    ~HostileDevice();
    HostileDevice(const HostileDevice&) = delete;
    HostileDevice& operator=(const HostileDevice&) = delete;

    // "" when the socket is bound.
    const std::string& Error() const { return error; }

    void SetScript(Script script);
    void SendTo(const sockaddr_in& destination, const tBytes& datagram);

    // Commands received, by command code; a register read also by how many
    // registers it reads (kAnyCount: whatever the number).
    static constexpr size_t kAnyCount = SIZE_MAX;
    size_t Count(uint16_t code, size_t registers = kAnyCount);
    bool WaitForCount(uint16_t code, size_t count, int timeoutMs, size_t registers = kAnyCount);
    // The last discovery request since the last Forget: its id, and the
    // port it came from.
    bool WaitForDiscovery(uint16_t& requestId, sockaddr_in& from, int timeoutMs);
    void ForgetDiscovery();

private:
    void Serve();
    void Take(const tBytes& command, const sockaddr_in& from);
    size_t CountLocked(uint16_t code, size_t registers) const;

    int fd = -1;
    int stopPipe[2] = {-1, -1};
    std::string error;
    std::mutex mutex;
    std::condition_variable changed;
    Script script;
    std::map<std::pair<uint16_t, size_t>, size_t> counts; // (code, registers read) -> commands
    uint16_t discoveryId = 0;
    sockaddr_in discoveryFrom{};
    std::thread thread;
};

// Packets as devices send them.
namespace packet {

constexpr uint32_t kSubnet = 0xFFFFFF00;

uint16_t Code(const tBytes& command);
uint16_t RequestId(const tBytes& command);
// The register addresses a READREG command asks for.
std::vector<uint32_t> Registers(const tBytes& command);

tBytes Ack(uint16_t answer, uint16_t ackId, const tBytes& payload);
tBytes DiscoveryAnswer(uint16_t ackId, const gvcp::Mac& mac, uint32_t address,
                       const std::string& userName = "");
tBytes ReadRegAnswer(uint16_t ackId, const std::vector<uint32_t>& values);
// The eight values a seek reads: hardware address, address, mask, name.
tBytes SeekAnswer(uint16_t ackId, const gvcp::Mac& mac, uint32_t address);
tBytes LoaderAnnouncement(const gvcp::Mac& mac);

} // namespace packet
