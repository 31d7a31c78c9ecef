#include "gige/filter/PacketRingSocket.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <linux/filter.h>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sys/mman.h>
#include <sys/socket.h>

#include "core/LineRate.h"
#include "core/SocketFilter.h"
#include "core/Trace.h"

namespace {

// Loads from these offsets read the kernel's metadata, not the frame.
constexpr uint32_t Ancillary(int field)
{
    return static_cast<uint32_t>(SKF_AD_OFF + field);
}

// The kernel's filter: the stream's datagrams whole, nothing else.
tTcStatus AttachFilter(int fd, const sTcRingMatch& match)
{
    cTcSocketFilter filter;
    filter.RequireEqual(BPF_LD | BPF_H | BPF_ABS, 12, ETH_P_IP);
    // A tag the adapter took off into the metadata.
    filter.RequireEqual(BPF_LD | BPF_W | BPF_ABS, Ancillary(SKF_AD_VLAN_TAG_PRESENT), 0);
    // Addressed to this host (or a group it may have joined): not our own
    // sends on the way out, nor others' frames a promiscuous adapter lets by.
    filter.RequireAtMost(BPF_LD | BPF_B | BPF_ABS, Ancillary(SKF_AD_PKTTYPE), PACKET_MULTICAST);
    filter.RequireEqual(BPF_LD | BPF_B | BPF_ABS, 14 + 9, IPPROTO_UDP);
    filter.RequireEqual(BPF_LD | BPF_W | BPF_ABS, 14 + 12, match.cameraAddress);
    filter.RequireClear(BPF_LD | BPF_H | BPF_ABS, 14 + 6, 0x3FFF); // no fragment
    filter.Add(BPF_STMT(BPF_LDX | BPF_B | BPF_MSH, 14));           // the IP header's length
    filter.RequireEqual(BPF_LD | BPF_H | BPF_IND, 14 + 2, match.streamPort);
    return filter.Attach(fd);
}

tTcStatus Failed(const char* what)
{
    Trace("packet ring: %s failed: %s", what, strerror(errno));
    return errno == EPERM || errno == EACCES ? tTcStatus::AccessDenied : tTcStatus::SystemFailure;
}

} // namespace

cTcPacketRing::~cTcPacketRing()
{
    Close();
}

bool cTcPacketRing::CanOpenPacketSocket()
{
    // Protocol 0: the socket receives nothing until bound.
    cTcUniqueFd probe(socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, 0));
    return static_cast<bool>(probe);
}

cTcPacketRing::sGeometry cTcPacketRing::GeometryFor(uint32_t packetSize, uint32_t megabits)
{
    // A frame in the ring: its header, link address and padding (under 128
    // bytes), an Ethernet header with room for a tag, and the IP packet.
    constexpr uint32_t kFrameExtra = 128 + 18;
    constexpr uint32_t kPage = 4096;
    constexpr uint32_t kSmallest = 16 * 1024, kLargest = 2 * 1024 * 1024;
    const uint32_t packet = std::clamp<uint32_t>(packetSize, 576, 65535);
    uint32_t block = kPacketsPerBlock * (packet + kFrameExtra);
    block = std::clamp((block + kPage - 1) / kPage * kPage, kSmallest, kLargest);
    // The line's bytes take more room in the ring: each frame has its extra.
    uint64_t line = TcLineBytes(megabits, kBufferedLine) * (packet + kFrameExtra) / packet;
    uint64_t bytes = std::clamp(line, kLeastRingBytes, kMostRingBytes);
    return {block, static_cast<uint32_t>(std::max<uint64_t>((bytes + block - 1) / block, 8))};
}

tTcStatus cTcPacketRing::Open(uint32_t interfaceIndex, const sTcRingMatch& wanted,
                              uint32_t packetSize)
{
    Close();
    match = wanted;
    char name[IF_NAMESIZE] = {};
    const uint32_t megabits =
        if_indextoname(interfaceIndex, name) ? TcLinkSpeedMbits(name) : kTcAssumedLinkMbits;
    geometry = GeometryFor(packetSize, megabits);
    const uint32_t wantedBlocks = geometry.blockCount;
    // Unbound (protocol 0) until the filter and ring are in place, so no
    // unfiltered frame ever lands in the ring.
    fd.reset(socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, 0));
    if (!fd)
        return Failed("packet socket");
    int version = TPACKET_V3;
    if (setsockopt(fd.get(), SOL_PACKET, PACKET_VERSION, &version, sizeof version) != 0)
        return Failed("TPACKET_V3");
    if (AttachFilter(fd.get(), match).Failed())
        return Failed("socket filter");
    if (MakeRing().Failed())
        return Failed("receive ring");
    Trace("packet ring: %u blocks of %u bytes for %u wanted, %lld ms at %u Mbit/s",
          geometry.blockCount, geometry.blockSize, wantedBlocks,
          static_cast<long long>(kBufferedLine.count()), megabits);
    mapSize = size_t{geometry.blockSize} * geometry.blockCount;
    void* mapped =
        mmap(nullptr, mapSize, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_LOCKED, fd.get(), 0);
    if (mapped == MAP_FAILED) // locked pages are a wish, not a need
        mapped = mmap(nullptr, mapSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd.get(), 0);
    if (mapped == MAP_FAILED) {
        mapSize = 0;
        return Failed("ring mapping");
    }
    map = static_cast<uint8_t*>(mapped);
    nextBlock = 0;
    sockaddr_ll address{};
    address.sll_family = AF_PACKET;
    address.sll_protocol = htons(ETH_P_IP);
    address.sll_ifindex = static_cast<int>(interfaceIndex);
    if (bind(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return Failed("binding to the adapter");
    return tTcStatus::Success;
}

tTcStatus cTcPacketRing::MakeRing()
{
    for (;;) {
        tpacket_req3 request{};
        request.tp_block_size = geometry.blockSize;
        request.tp_block_nr = geometry.blockCount;
        request.tp_frame_size = 2048; // V3 packs frames; this only sizes the kernel's count
        request.tp_frame_nr = geometry.blockSize / 2048 * geometry.blockCount;
        request.tp_retire_blk_tov = kRetireMs;
        if (setsockopt(fd.get(), SOL_PACKET, PACKET_RX_RING, &request, sizeof request) == 0)
            return tTcStatus::Success;
        // Short of memory: a smaller ring still streams, down to the least.
        if (errno != ENOMEM ||
            uint64_t{geometry.blockSize} * geometry.blockCount / 2 < kLeastRingBytes)
            return tTcStatus::SystemFailure;
        geometry.blockCount /= 2;
    }
}

uint32_t cTcPacketRing::TakeDrops()
{
    tpacket_stats_v3 counts{};
    socklen_t length = sizeof counts;
    // Reading the counts resets them.
    if (!fd || getsockopt(fd.get(), SOL_PACKET, PACKET_STATISTICS, &counts, &length) != 0)
        return 0;
    return counts.tp_drops;
}

void cTcPacketRing::Close()
{
    if (map)
        munmap(map, mapSize);
    map = nullptr;
    mapSize = 0;
    fd.reset();
}

uint32_t cTcPacketRing::Drain(pTcRingReader& reader)
{
    uint32_t frames = 0;
    if (!map)
        return 0;
    // At most one lap: blocks filled meanwhile wait for the next wake-up.
    for (uint32_t walked = 0; walked < geometry.blockCount; ++walked) {
        uint8_t* block = map + size_t{nextBlock} * geometry.blockSize;
        auto* descriptor = reinterpret_cast<tpacket_block_desc*>(block);
        if ((__atomic_load_n(&descriptor->hdr.bh1.block_status, __ATOMIC_ACQUIRE) &
             TP_STATUS_USER) == 0)
            break;
        frames += TcWalkRingBlock(block, geometry.blockSize, match, reader);
        __atomic_store_n(&descriptor->hdr.bh1.block_status, TP_STATUS_KERNEL, __ATOMIC_RELEASE);
        nextBlock = (nextBlock + 1) % geometry.blockCount;
    }
    return frames;
}
