/*
 * Receives a stream of numbered blocks over UDP on its own thread and keeps running totals. Start
 * binds the socket and launches Loop, which hands each datagram to Take; Take places the payload
 * and calls EndBlock when a trailer or a new block id closes the current frame. Once running, the
 * block state and the frame belong to that thread alone, while the totals are atomics that Read
 * may sample from another.
 */
#include "BareReceiver.h"

#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cstring>

namespace {
constexpr unsigned kBatch = 64;
constexpr size_t kLargestPacket = 9000;
constexpr uint32_t kHeaders = 20 + 8 + 8; // IP, UDP, stream header
constexpr uint8_t kTrailer = 2, kData = 3;
} // namespace

// A packetSize of 1500 leaves 1464 payload bytes per packet; a value below the 36 header bytes
// would wrap the unsigned subtraction.
BareReceiver::BareReceiver(uint32_t frameBytes, uint32_t packetSize)
    : frameBytes(frameBytes), perPacket(packetSize - kHeaders), frame(frameBytes)
{
}

BareReceiver::~BareReceiver()
{
    stopping = true;
    // The thread still uses fd, so it must be joined before the socket closes.
    if (thread.joinable())
        thread.join();
    if (fd >= 0)
        ::close(fd);
}

bool BareReceiver::Start()
{
    fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    socklen_t length = sizeof local;
    // Port 0 lets the system pick a free one, which getsockname then reads back.
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0)
        return false;
    port = ntohs(local.sin_port);
    thread = std::thread([this] { Loop(); });
    return true;
}

BareReceiver::sFigures BareReceiver::Read() const
{
    sFigures f;
    f.packets = packets;
    f.bytes = bytes;
    f.framesComplete = complete;
    f.framesIncomplete = incomplete;
    clockid_t clock{};
    timespec t{};
    if (::pthread_getcpuclockid(const_cast<std::thread&>(thread).native_handle(), &clock) == 0 &&
        ::clock_gettime(clock, &t) == 0)
        f.cpuNs = int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
    return f;
}

void BareReceiver::Loop()
{
    std::vector<uint8_t> buffers(kBatch * kLargestPacket);
    mmsghdr messages[kBatch];
    iovec vectors[kBatch];
    while (!stopping) {
        pollfd p{fd, POLLIN, 0};
        // The timeout bounds how long a quiet socket can delay the next look at stopping: about
        // 100 ms.
        if (::poll(&p, 1, 100) <= 0)
            continue;
        for (unsigned i = 0; i < kBatch; ++i) {
            vectors[i] = iovec{&buffers[i * kLargestPacket], kLargestPacket};
            messages[i] = mmsghdr{};
            messages[i].msg_hdr.msg_iov = &vectors[i];
            messages[i].msg_hdr.msg_iovlen = 1;
        }
        const int got = ::recvmmsg(fd, messages, kBatch, MSG_DONTWAIT, nullptr);
        for (int i = 0; i < got; ++i)
            Take(&buffers[static_cast<size_t>(i) * kLargestPacket], messages[i].msg_len);
    }
}

// Block id in bytes 2-3, packet format in byte 4, packet id in bytes 5-7.
void BareReceiver::Take(const uint8_t* packet, size_t length)
{
    if (length < 8)
        return;
    packets.fetch_add(1, std::memory_order_relaxed);
    const auto id = static_cast<uint16_t>(packet[2] << 8 | packet[3]);
    if (id == ended)
        return; // a straggler of a block already counted
    if (id != block) {
        if (block != 0)
            EndBlock();
        block = id;
    }
    const uint8_t format = packet[4];
    const uint32_t packetId = uint32_t{packet[5]} << 16 | uint32_t{packet[6]} << 8 | packet[7];
    if (format == kTrailer) {
        EndBlock();
        return;
    }
    if (format != kData || packetId == 0)
        return;
    // Data packet ids start at 1: with 1464 bytes per packet, id 3 lands at offset 2928.
    const uint64_t offset = uint64_t{packetId - 1} * perPacket;
    const size_t payload = length - 8;
    if (offset + payload > frameBytes)
        return; // a packet the frame has no room for
    std::memcpy(frame.data() + offset, packet + 8, payload);
    blockBytes += payload;
    bytes.fetch_add(payload, std::memory_order_relaxed);
}

void BareReceiver::EndBlock()
{
    // 0 means no block is open, as after a trailer, so nothing is counted twice.
    if (block == 0)
        return;
    (blockBytes == frameBytes ? complete : incomplete).fetch_add(1, std::memory_order_relaxed);
    ended = block;
    block = 0;
    blockBytes = 0;
}
