/*
 * Lays out the GVSP header, leader and trailer in a buffer the caller owns. Leader and trailer let
 * writeHeader fill the first 8 bytes, then zero their payload before setting fields, so a field
 * left alone goes out as 0. No buffer size is passed in, so the caller must provide 44 bytes for a
 * leader and 16 for a trailer.
 */
#include "GvspCodec.h"

#include "Bytes.h"

#include <cstring>

namespace camsim::gvsp {

std::size_t writeHeader(std::uint8_t* out, std::uint16_t status, std::uint16_t blockId,
                        Format format, std::uint32_t packetId)
{
    putBe16(out, status);
    putBe16(out + 2, blockId);
    out[4] = format;
    putBe24(out + 5, packetId);
    return kHeaderSize;
}

std::size_t writeLeader(std::uint8_t* out, std::uint16_t blockId, const Leader& l)
{
    writeHeader(out, 0, blockId, kLeader, 0);
    std::uint8_t* p = out + kHeaderSize;
    std::memset(p, 0, kLeaderPayload);
    putBe16(p + 2, kPayloadImage);
    // The 64-bit timestamp goes out as two words, high half first.
    putBe32(p + 4, static_cast<std::uint32_t>(l.timestamp >> 32));
    putBe32(p + 8, static_cast<std::uint32_t>(l.timestamp));
    putBe32(p + 12, l.pixelFormat);
    putBe32(p + 16, l.width);
    putBe32(p + 20, l.height);
    putBe32(p + 24, l.offsetX);
    putBe32(p + 28, l.offsetY);
    // padding x and y stay 0
    return kHeaderSize + kLeaderPayload;
}

std::size_t writeTrailer(std::uint8_t* out, std::uint16_t blockId, std::uint32_t packetId,
                         std::uint32_t height)
{
    writeHeader(out, 0, blockId, kTrailer, packetId);
    std::uint8_t* p = out + kHeaderSize;
    std::memset(p, 0, kTrailerPayload);
    putBe16(p + 2, kPayloadImage);
    putBe32(p + 4, height);
    return kHeaderSize + kTrailerPayload;
}

} // namespace camsim::gvsp
