/*
 * One background thread receives datagrams on the bound socket, records them under the mutex,
 * wakes waiting tests and sends back whatever the current script returns. Test threads meanwhile
 * swap the script, wait on the counts or the last discovery request, and send datagrams of their
 * own through the same socket. The packet functions take received commands apart and build the
 * answers and announcements, all in network byte order.
 */
#include "HostileDevice.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

// Any failure leaves a message in error and no thread running; the destructor still closes
// whatever was opened. A failed socket() leaves fd at -1, which bind then reports.
HostileDevice::HostileDevice(tctest::cTestNamespace& where, uint32_t address)
{
    if (pipe2(stopPipe, O_CLOEXEC) != 0) {
        error = "pipe";
        return;
    }
    // The socket lives in the namespace it was made in.
    error = where.Inside([&] { fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0); });
    if (!error.empty())
        return;
    int on = 1;
    // The any-address socket and one per further address share the port.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // Without this the kernel refuses to send to a broadcast address.
    setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(address);
    local.sin_port = htons(gvcp::kPort);
    if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        error = std::string("bind: ") + strerror(errno);
        return;
    }
    // Started last, because Serve reads fd and stopPipe without the lock; neither changes while it
    // runs.
    thread = std::thread([this] { Serve(); });
}

HostileDevice::~HostileDevice()
{
    // The byte in the pipe wakes the thread from its endless poll. The join must come before the
    // closing, or Serve could poll a closed or reused descriptor.
    if (thread.joinable()) {
        char stop = 1;
        (void)!write(stopPipe[1], &stop, 1);
        thread.join();
    }
    for (int descriptor : {fd, stopPipe[0], stopPipe[1]})
        if (descriptor >= 0)
            close(descriptor);
}

// Take copies the script for each command, so an answer already under way may still come from the
// old one.
void HostileDevice::SetScript(Script newScript)
{
    std::lock_guard guard(mutex);
    script = std::move(newScript);
}

void HostileDevice::SendTo(const sockaddr_in& destination, const tBytes& datagram)
{
    sendto(fd, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&destination),
           sizeof destination);
}

// The caller holds the mutex. Reads of one and of eight registers are counted under separate keys;
// kAnyCount adds them up.
size_t HostileDevice::CountLocked(uint16_t code, size_t registers) const
{
    size_t count = 0;
    for (const auto& [key, commands] : counts)
        if (key.first == code && (registers == kAnyCount || key.second == registers))
            count += commands;
    return count;
}

size_t HostileDevice::Count(uint16_t code, size_t registers)
{
    std::lock_guard guard(mutex);
    return CountLocked(code, registers);
}

// Counts run from construction and are not reset, so a total already reached returns at once. To
// wait for new commands, ask for the earlier Count plus the number expected.
bool HostileDevice::WaitForCount(uint16_t code, size_t count, int timeoutMs, size_t registers)
{
    std::unique_lock guard(mutex);
    return changed.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                            [&] { return CountLocked(code, registers) >= count; });
}

void HostileDevice::ForgetDiscovery()
{
    std::lock_guard guard(mutex);
    // Id 0 marks that no request has been seen; discoveryFrom may stay stale because it is read
    // only with a nonzero id.
    discoveryId = 0;
}

// On a timeout requestId and from are left untouched.
bool HostileDevice::WaitForDiscovery(uint16_t& requestId, sockaddr_in& from, int timeoutMs)
{
    std::unique_lock guard(mutex);
    if (!changed.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                          [&] { return discoveryId != 0; }))
        return false;
    requestId = discoveryId;
    from = discoveryFrom;
    return true;
}

// Runs on the serving thread. The command is counted before its answer goes out, so a test that
// has seen the answer finds it in Count. The script is called outside the lock, which lets it call
// Count or SetScript without deadlock.
void HostileDevice::Take(const tBytes& command, const sockaddr_in& from)
{
    Script respond;
    {
        std::lock_guard guard(mutex);
        uint16_t code = packet::Code(command);
        size_t registers = code == gvcp::kReadRegCmd ? packet::Registers(command).size() : 0;
        ++counts[{code, registers}];
        if (code == gvcp::kDiscoveryCmd) {
            discoveryId = packet::RequestId(command);
            discoveryFrom = from;
        }
        respond = script;
    }
    changed.notify_all();
    if (respond)
        for (const tBytes& answer : respond(command))
            SendTo(from, answer);
}

void HostileDevice::Serve()
{
    for (;;) {
        pollfd entries[2] = {{fd, POLLIN, 0}, {stopPipe[0], POLLIN, 0}};
        // An interrupted poll leaves revents at zero and goes round again; any other failure ends
        // the thread.
        if (poll(entries, 2, -1) < 0 && errno != EINTR)
            return;
        // Checked before the socket, so a steady flood of datagrams cannot delay the stop.
        if (entries[1].revents != 0)
            return;
        if (entries[0].revents == 0)
            continue;
        uint8_t buffer[1500];
        sockaddr_in from{};
        socklen_t length = sizeof from;
        ssize_t size =
            recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
        // Code and RequestId index up to byte 7 without checking, so shorter datagrams are dropped
        // here. The signed cast also keeps a failed receive's -1 below the limit.
        if (size >= static_cast<ssize_t>(gvcp::kHeaderSize))
            Take(tBytes(buffer, buffer + size), from);
    }
}

namespace packet {

namespace {

void Put16(tBytes& bytes, uint16_t value)
{
    bytes.push_back(uint8_t(value >> 8));
    bytes.push_back(uint8_t(value));
}

void Put32(tBytes& bytes, uint32_t value)
{
    Put16(bytes, uint16_t(value >> 16));
    Put16(bytes, uint16_t(value));
}

// Overwrites four existing bytes, highest first; the caller must ensure that at + 4 is within the
// vector.
void Set32(tBytes& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = uint8_t(value >> (24 - 8 * i));
}

uint32_t Word(const tBytes& bytes, size_t at)
{
    // The casts come before the shifts because a byte promotes to int, where 0x80 << 24 would not
    // fit.
    return uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 |
           uint32_t(bytes[at + 2]) << 8 | bytes[at + 3];
}

} // namespace

uint16_t Code(const tBytes& command)
{
    return uint16_t(command[2] << 8 | command[3]);
}

uint16_t RequestId(const tBytes& command)
{
    return uint16_t(command[6] << 8 | command[7]);
}

// Trailing bytes that do not fill a word are ignored: two addresses followed by two stray bytes
// give two.
std::vector<uint32_t> Registers(const tBytes& command)
{
    std::vector<uint32_t> addresses;
    for (size_t at = gvcp::kHeaderSize; at + 4 <= command.size(); at += 4)
        addresses.push_back(Word(command, at));
    return addresses;
}

// The length field counts the payload without the eight header bytes: a seek answer declares 32
// and is 40 bytes long.
tBytes Ack(uint16_t answer, uint16_t ackId, const tBytes& payload)
{
    tBytes datagram;
    Put16(datagram, 0); // success
    Put16(datagram, answer);
    Put16(datagram, uint16_t(payload.size()));
    Put16(datagram, ackId);
    datagram.insert(datagram.end(), payload.begin(), payload.end());
    return datagram;
}

tBytes DiscoveryAnswer(uint16_t ackId, const gvcp::Mac& mac, uint32_t address,
                       const std::string& userName)
{
    // Offsets count from the payload, not the datagram. Fields not set below stay zero, which
    // reads as empty text.
    tBytes payload(gvcp::kDiscoveryAnswerSize, 0);
    payload[1] = 2; // version 2.0
    payload[10] = uint8_t(mac.high >> 8);
    payload[11] = uint8_t(mac.high);
    Set32(payload, 12, mac.low);
    Set32(payload, 16, 0x80000007); // supported: persistent, DHCP, LLA
    Set32(payload, 20, 0x00000004); // in use: LLA
    Set32(payload, 36, address);
    Set32(payload, 52, kSubnet);
    std::memcpy(payload.data() + 72, "Tessra", 6);
    std::memcpy(payload.data() + 104, "Scripted", 8);
    // The name field holds 16 bytes: a longer name is cut, and one of exactly 16 has no
    // terminating zero.
    std::memcpy(payload.data() + 232, userName.data(), std::min<size_t>(userName.size(), 16));
    return Ack(gvcp::kDiscoveryAck, ackId, payload);
}

tBytes ReadRegAnswer(uint16_t ackId, const std::vector<uint32_t>& values)
{
    tBytes payload;
    for (uint32_t value : values)
        Put32(payload, value);
    return Ack(gvcp::kReadRegAck, ackId, payload);
}

tBytes SeekAnswer(uint16_t ackId, const gvcp::Mac& mac, uint32_t address)
{
    // The four closing zeros are the 16 bytes of an empty name.
    return ReadRegAnswer(ackId, {mac.high, mac.low, address, kSubnet, 0, 0, 0, 0});
}

tBytes LoaderAnnouncement(const gvcp::Mac& mac)
{
    // Opens with key and flags, as a command does, where Ack puts a status. The block after the
    // header is 16 bytes, with the two zero bytes aligning the hardware address.
    tBytes datagram = {gvcp::kKey, 0};
    Put16(datagram, gvcp::kLoaderAnnounce);
    Put16(datagram, uint16_t(gvcp::kMakerBlockSize));
    Put16(datagram, 1);
    Put32(datagram, gvcp::kVendorTag);
    Put16(datagram, 0);
    Put16(datagram, mac.high);
    Put32(datagram, mac.low);
    Put32(datagram, 0); // parameter
    return datagram;
}

} // namespace packet
