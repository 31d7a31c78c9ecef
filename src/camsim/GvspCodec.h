// GVSP packet headers written by the camera: leader, data and trailer.
#pragma once

#include <cstddef>
#include <cstdint>

namespace camsim::gvsp {

inline constexpr std::size_t kHeaderSize = 8;
inline constexpr std::size_t kLeaderPayload = 36;
inline constexpr std::size_t kTrailerPayload = 8;
// IP (20) + UDP (8) + GVSP (8): what a packet size spends before image data.
inline constexpr std::size_t kOverhead = 36;
inline constexpr std::uint16_t kPayloadImage = 0x0001;

enum Format : std::uint8_t { kLeader = 1, kTrailer = 2, kData = 3 };

struct Leader {
    std::uint64_t timestamp = 0;
    std::uint32_t pixelFormat = 0;
    std::uint32_t width = 0, height = 0, offsetX = 0, offsetY = 0;
};

// Each writes its whole packet (header + payload) and returns its size.
std::size_t writeHeader(std::uint8_t* out, std::uint16_t status, std::uint16_t blockId,
                        Format format, std::uint32_t packetId);
std::size_t writeLeader(std::uint8_t* out, std::uint16_t blockId, const Leader& leader);
std::size_t writeTrailer(std::uint8_t* out, std::uint16_t blockId, std::uint32_t packetId,
                         std::uint32_t height);

// Bytes of image carried by each data packet at a given stream packet size.
inline std::size_t dataPerPacket(std::uint32_t packetSize)
{
    return packetSize > kOverhead ? packetSize - kOverhead : 0;
}

} // namespace camsim::gvsp
