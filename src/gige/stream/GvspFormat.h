// Reading GVSP stream packets: pure functions over a buffer and its length
// that never read past it. Fields arrive big-endian and come out in host
// order.
#pragma once

#include <cstdint>

#include "core/Bytes.h"

namespace gvsp {

// Status, block id, packet format and packet id.
constexpr uint32_t kHeaderSize = 8;
// The leader's payload up to the offset y; a shorter one is erroneous.
constexpr uint32_t kLeaderSize = 32;

// A stream packet size counts the IP and UDP headers (28 bytes) and the
// GVSP header; one of 0 (or too small to carry any image byte) means this.
constexpr uint32_t kIpUdpHeaders = 28;
constexpr uint32_t kPacketOverhead = kIpUdpHeaders + kHeaderSize;
constexpr uint32_t kDefaultPacketSize = 548;
// Receive buffers are never smaller than this, whatever the packet size.
constexpr uint32_t kMinimumReceiveSize = 548;

enum Format : uint8_t {
    kLeader = 1,
    kTrailer = 2,
    kData = 3,
};

struct Header {
    uint16_t status = 0;
    uint16_t blockId = 0;
    uint8_t format = 0;
    uint32_t packetId = 0; // 24 bits
};

struct Leader {
    uint16_t payloadType = 0;
    uint64_t timestamp = 0;
    uint32_t pixelFormat = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t offsetX = 0;
    uint32_t offsetY = 0;
};

// False when the datagram is too short to hold a header.
inline bool ReadHeader(const uint8_t* datagram, uint32_t length, Header& header)
{
    if (length < kHeaderSize)
        return false;
    header.status = TcGet16(datagram);
    header.blockId = TcGet16(datagram + 2);
    header.format = datagram[4];
    header.packetId = TcGet24(datagram + 5);
    return true;
}

// payload: what follows the header. False when it is too short.
inline bool ReadLeader(const uint8_t* payload, uint32_t length, Leader& leader)
{
    if (length < kLeaderSize)
        return false;
    leader.payloadType = TcGet16(payload + 2);
    leader.timestamp = uint64_t{TcGet32(payload + 4)} << 32 | TcGet32(payload + 8);
    leader.pixelFormat = TcGet32(payload + 12);
    leader.width = TcGet32(payload + 16);
    leader.height = TcGet32(payload + 20);
    leader.offsetX = TcGet32(payload + 24);
    leader.offsetY = TcGet32(payload + 28);
    return true;
}

// Image bytes a data packet carries at most: the packet size less the IP,
// UDP and GVSP headers. Sizes that leave nothing count as the default.
inline uint32_t PayloadSize(uint32_t packetSize)
{
    if (packetSize <= kPacketOverhead)
        packetSize = kDefaultPacketSize;
    return packetSize - kPacketOverhead;
}

// Bytes one receive buffer holds: the datagram without IP and UDP headers.
inline uint32_t ReceiveSize(uint32_t packetSize)
{
    if (packetSize <= kPacketOverhead)
        packetSize = kDefaultPacketSize;
    uint32_t size = packetSize - kIpUdpHeaders;
    return size < kMinimumReceiveSize ? kMinimumReceiveSize : size;
}

} // namespace gvsp
