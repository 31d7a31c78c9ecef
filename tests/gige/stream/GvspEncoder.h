// Stream packets as a camera sends them, built byte by byte from the wire
// layout (big-endian): an 8-byte header (status, block id, packet format,
// 24-bit packet id) and the payload.
#pragma once

#include <cstdint>
#include <vector>

namespace gvsptest {

using tBytes = std::vector<uint8_t>;

constexpr uint8_t kLeader = 1;
constexpr uint8_t kTrailer = 2;
constexpr uint8_t kData = 3;
constexpr uint32_t kMono8 = 0x01080001;

inline void Put16(tBytes& out, uint32_t value)
{
    out.push_back(uint8_t(value >> 8));
    out.push_back(uint8_t(value));
}

inline void Put32(tBytes& out, uint32_t value)
{
    Put16(out, value >> 16);
    Put16(out, value & 0xFFFF);
}

inline tBytes Packet(uint16_t block, uint8_t format, uint32_t packetId, const tBytes& payload = {},
                     uint16_t status = 0)
{
    tBytes out;
    Put16(out, status);
    Put16(out, block);
    out.push_back(format);
    out.push_back(uint8_t(packetId >> 16));
    out.push_back(uint8_t(packetId >> 8));
    out.push_back(uint8_t(packetId));
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

struct sLeader {
    uint32_t width = 32;
    uint32_t height = 32;
    uint32_t pixelFormat = kMono8;
    uint64_t timestamp = 0;
    uint32_t offsetX = 0;
    uint32_t offsetY = 0;
};

inline tBytes LeaderPayload(const sLeader& leader)
{
    tBytes out;
    Put16(out, 0);      // reserved
    Put16(out, 0x0001); // payload type: image
    Put32(out, uint32_t(leader.timestamp >> 32));
    Put32(out, uint32_t(leader.timestamp));
    Put32(out, leader.pixelFormat);
    Put32(out, leader.width);
    Put32(out, leader.height);
    Put32(out, leader.offsetX);
    Put32(out, leader.offsetY);
    Put16(out, 0); // padding a camera adds
    return out;
}

inline tBytes Leader(uint16_t block, const sLeader& leader = {})
{
    return Packet(block, kLeader, 0, LeaderPayload(leader));
}

inline tBytes Trailer(uint16_t block, uint32_t packetId)
{
    tBytes payload;
    Put16(payload, 0);
    Put16(payload, 0x0001);
    Put32(payload, 0); // size y
    return Packet(block, kTrailer, packetId, payload);
}

// A recognisable image: byte i of block b.
inline uint8_t ImageByte(uint16_t block, size_t i)
{
    return uint8_t(i * 7 + block * 13 + 1);
}

// Every packet of one Mono8 image in order: leader (id 0), the data packets
// of payloadSize bytes (the last one shorter), the trailer.
inline std::vector<tBytes> Image(uint16_t block, uint32_t payloadSize, const sLeader& leader = {})
{
    size_t size = size_t{leader.width} * leader.height;
    std::vector<tBytes> packets{Leader(block, leader)};
    uint32_t id = 1;
    for (size_t at = 0; at < size; at += payloadSize, ++id) {
        tBytes payload;
        for (size_t i = at; i < size && i < at + payloadSize; ++i)
            payload.push_back(ImageByte(block, i));
        packets.push_back(Packet(block, kData, id, payload));
    }
    packets.push_back(Trailer(block, id));
    return packets;
}

} // namespace gvsptest
