// A packet socket on one adapter with a memory-mapped TPACKET_V3 receive
// ring and a classic socket filter that lets only the stream's datagrams
// in: untagged IPv4, UDP, not a fragment, from the camera to the stream
// port. The owning thread waits on it and walks the blocks the kernel hands
// over, one frame at a time, and gives each block back once walked.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

#include "core/Status.h"
#include "core/UniqueFd.h"
#include "gige/filter/PacketRingFrame.h"

class cTcPacketRing {
public:
    // The kernel hands a block over only when it is full (or after
    // kRetireMs): a block of about kPacketsPerBlock of the stream's packets
    // keeps the wait before a gap is seen (and its resend asked for) short
    // whatever the packet size, with one wake-up per block. The ring holds
    // kBufferedLine of the adapter's line rate while the thread is held up
    // (at least kLeastRingBytes, at most kMostRingBytes; less when the
    // system will not give that much).
    static constexpr uint32_t kPacketsPerBlock = 16;
    static constexpr std::chrono::milliseconds kBufferedLine{100};
    static constexpr uint64_t kLeastRingBytes = 4 * 1024 * 1024;
    static constexpr uint64_t kMostRingBytes = 256 * 1024 * 1024;
    static constexpr uint32_t kRetireMs = 4;

    cTcPacketRing() = default;
    ~cTcPacketRing();
    cTcPacketRing(const cTcPacketRing&) = delete;
    cTcPacketRing& operator=(const cTcPacketRing&) = delete;

    struct sGeometry {
        uint32_t blockSize;
        uint32_t blockCount;
    };
    // The blocks for a stream of this packet size (IP packet bytes) on a
    // line of this speed.
    static sGeometry GeometryFor(uint32_t packetSize, uint32_t megabits);

    // AccessDenied without the right to open packet sockets; SystemFailure
    // (traced) when the ring cannot be set up.
    tTcStatus Open(uint32_t interfaceIndex, const sTcRingMatch& match, uint32_t packetSize);
    void Close();
    int Fd() const { return fd.get(); }

    // Walks every block the kernel has handed over, in ring order, and
    // gives each back. Returns the frames seen.
    uint32_t Drain(pTcRingReader& reader);
    // Stream frames the kernel dropped for a full ring since the last call.
    uint32_t TakeDrops();

    // Whether this process may open a packet socket at all.
    static bool CanOpenPacketSocket();

private:
    // Asks for the ring, fewer blocks each time the system refuses.
    tTcStatus MakeRing();

    cTcUniqueFd fd;
    uint8_t* map = nullptr;
    size_t mapSize = 0;
    sGeometry geometry{};
    uint32_t nextBlock = 0;
    sTcRingMatch match;
};
