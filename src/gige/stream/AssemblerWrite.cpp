// The part of the assembler that writes one accepted packet into the frame
// bound to its block: geometry and time stamp from the leader, image bytes
// from data packets, the trailer mark.
#include "gige/stream/Assembler.h"

#include <algorithm>
#include <cstring>

#include "capture/ImageFormat.h"
#include "core/Trace.h"

namespace {

// Packet ids are 24 bits.
constexpr uint32_t kLastPacketId = 0xFFFFFF;

} // namespace

bool cTcGvspAssembler::Apply(sTcBlockTracker& tracker, const gvsp::Header& header,
                             const uint8_t* payload, uint32_t length)
{
    switch (header.format) {
    case gvsp::kLeader:
        return ApplyLeader(tracker, payload, length);
    case gvsp::kData:
        return ApplyData(tracker, header.packetId, payload, length);
    case gvsp::kTrailer:
        if (header.packetId == 0)
            break;
        ++tracker.packetsReceived;
        tracker.trailerSeen = true;
        return true;
    default:
        break;
    }
    ++stats.packetsErroneous;
    return false;
}

// The frame takes the leader's geometry only when the image fits its buffer
// in a format the library knows: a frame handed back refused must not
// announce a geometry its buffer does not hold.
bool cTcGvspAssembler::ApplyLeader(sTcBlockTracker& tracker, const uint8_t* payload,
                                   uint32_t length)
{
    gvsp::Leader leader;
    bool fits = gvsp::ReadLeader(payload, length, leader);
    if (fits && sensorWidth != 0)
        fits = leader.width <= sensorWidth && leader.offsetX < sensorWidth;
    if (fits && sensorHeight != 0)
        fits = leader.height <= sensorHeight && leader.offsetY < sensorHeight;
    if (!fits) {
        ++stats.packetsErroneous;
        return false;
    }
    sTcFrame& frame = *tracker.frame;
    eTcImageFormat format = TcFmtMono8;
    if (!TcFindImageFormat(leader.pixelFormat, format)) {
        Trace("stream block %u: pixel format 0x%08X is not one the library knows",
              static_cast<unsigned>(tracker.blockId), leader.pixelFormat);
        Refuse(tracker, tTcStatus::InvalidSetup);
        return false;
    }
    const uint64_t expectedBytes = TcImageBytes(format, leader.width, leader.height);
    if (expectedBytes > frame.ImageBufferSize) {
        Refuse(tracker, tTcStatus::BufferTooSmall);
        return false;
    }
    frame.Width = leader.width;
    frame.Height = leader.height;
    frame.RegionX = leader.offsetX;
    frame.RegionY = leader.offsetY;
    frame.Format = format;
    tracker.expectedBytes = expectedBytes;
    tracker.leaderSeen = true;
    tracker.receivedBytes = std::min(tracker.receivedBytes, tracker.expectedBytes);
    // Ids are 24 bits: an image that needs more cannot be sent whole anyway.
    uint64_t packets = (tracker.expectedBytes + payloadSize - 1) / payloadSize + 2;
    tracker.expectedPackets =
        tracker.expectedBytes == 0
            ? 2
            : static_cast<uint32_t>(std::min<uint64_t>(packets, kLastPacketId + 1));
    frame.TimestampHi = static_cast<uint32_t>(leader.timestamp >> 32);
    frame.TimestampLo = static_cast<uint32_t>(leader.timestamp);
    NoteInterval(tracker.blockId, leader.timestamp);
    ++tracker.packetsReceived;
    return true;
}

// A leader the frame cannot take: the frame goes back at once, its later
// packets are ignored.
void cTcGvspAssembler::Refuse(sTcBlockTracker& tracker, tTcStatus status)
{
    ++stats.packetsErroneous;
    Finish(tracker, status);
}

// Copies at most one packet's worth, and only inside the caller's buffer.
bool cTcGvspAssembler::ApplyData(sTcBlockTracker& tracker, uint32_t packetId,
                                 const uint8_t* payload, uint32_t length)
{
    if (length == 0) {
        ++tracker.packetsReceived;
        return true;
    }
    if (packetId == 0) {
        ++stats.packetsErroneous;
        return false;
    }
    sTcFrame& frame = *tracker.frame;
    uint64_t offset = uint64_t{packetId - 1} * payloadSize;
    if (offset >= frame.ImageBufferSize)
        return false;
    uint64_t room = frame.ImageBufferSize - offset;
    uint32_t bytes = std::min(length, payloadSize);
    if (bytes > room)
        bytes = static_cast<uint32_t>(room);
    memcpy(static_cast<uint8_t*>(frame.ImageBuffer) + offset, payload, bytes);
    tracker.receivedBytes += bytes;
    if (tracker.leaderSeen && tracker.receivedBytes > tracker.expectedBytes)
        tracker.receivedBytes = tracker.expectedBytes;
    ++tracker.packetsReceived;
    return true;
}

void cTcGvspAssembler::NoteInterval(uint16_t blockId, uint64_t timestamp)
{
    if (lastLeaderBlock == 0) {
        stats.frameInterval = 0;
    } else {
        uint32_t blocks = blockId >= lastLeaderBlock ? blockId - lastLeaderBlock
                                                     : blockId + 65535u - lastLeaderBlock;
        // Unsigned: a counter that went back is taken as one that wrapped.
        uint64_t ticks = timestamp > lastLeaderTime ? timestamp - lastLeaderTime
                                                    : timestamp - lastLeaderTime - 1;
        double interval =
            static_cast<double>(ticks) * millisecondsPerTick.load(std::memory_order_relaxed);
        if (blocks > 1)
            interval /= blocks;
        stats.frameInterval = static_cast<float>(interval);
    }
    lastLeaderBlock = blockId;
    lastLeaderTime = timestamp;
}
