// One Ethernet frame off the packet ring as anyone on the segment might
// send it, matched against the stream (camera address and port taken from
// the input's first six bytes, so that the match is reached). Whatever the
// frame says, the payload found must lie inside it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "gige/filter/PacketRingFrame.h"

namespace {

// A jumbo frame with room for a tag.
constexpr size_t kLargestFrame = 9018;

uint32_t Read32(const uint8_t* at)
{
    return uint32_t{at[0]} << 24 | uint32_t{at[1]} << 16 | uint32_t{at[2]} << 8 | at[3];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 6 || size > 6 + kLargestFrame)
        return 0;
    sTcRingMatch match;
    match.cameraAddress = Read32(data);
    match.streamPort = static_cast<uint16_t>(data[4] << 8 | data[5]);
    const auto length = static_cast<uint32_t>(size - 6);
    // A copy of exact size, so that a read past the frame is seen.
    std::unique_ptr<uint8_t[]> frame(new uint8_t[length]);
    if (length != 0)
        memcpy(frame.get(), data + 6, length);
    const uint8_t* payload = nullptr;
    uint32_t payloadLength = 0;
    if (TcRingDatagram(frame.get(), length, match, payload, payloadLength)) {
        if (payload < frame.get() || payload + payloadLength > frame.get() + length)
            abort();
    }
    return 0;
}
