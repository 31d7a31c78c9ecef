#include "gige/filter/PacketRingFrame.h"

#include <linux/if_packet.h>

namespace {

constexpr uint32_t kEthernetHeader = 14;
constexpr uint32_t kUdpHeader = 8;
constexpr uint16_t kIpv4 = 0x0800;
constexpr uint8_t kUdp = 17;

uint16_t Read16(const uint8_t* at)
{
    return static_cast<uint16_t>(at[0] << 8 | at[1]);
}

uint32_t Read32(const uint8_t* at)
{
    return uint32_t{at[0]} << 24 | uint32_t{at[1]} << 16 | uint32_t{at[2]} << 8 | at[3];
}

} // namespace

bool TcRingDatagram(const uint8_t* frame, uint32_t length, const sTcRingMatch& match,
                    const uint8_t*& payload, uint32_t& payloadLength)
{
    // A VLAN tag left in the frame shows up here as another ether type.
    if (length < kEthernetHeader + 20 || Read16(frame + 12) != kIpv4)
        return false;
    const uint8_t* ip = frame + kEthernetHeader;
    const uint32_t ipRoom = length - kEthernetHeader;
    const uint32_t headerLength = (ip[0] & 0x0F) * 4u;
    if ((ip[0] >> 4) != 4 || headerLength < 20 || headerLength + kUdpHeader > ipRoom)
        return false;
    // The total length may be shorter than the frame (Ethernet padding),
    // never longer.
    const uint32_t total = Read16(ip + 2);
    if (total < headerLength + kUdpHeader || total > ipRoom)
        return false;
    // Fragments (more to come, or an offset) would be misread as whole datagrams.
    if ((Read16(ip + 6) & 0x3FFF) != 0 || ip[9] != kUdp)
        return false;
    if (Read32(ip + 12) != match.cameraAddress)
        return false;
    const uint8_t* udp = ip + headerLength;
    if (Read16(udp + 2) != match.streamPort)
        return false;
    const uint32_t udpLength = Read16(udp + 4);
    if (udpLength < kUdpHeader || udpLength > total - headerLength)
        return false;
    payload = udp + kUdpHeader;
    payloadLength = udpLength - kUdpHeader;
    return true;
}

// Every offset comes from the kernel's headers and is still checked against
// the block before it is followed: frame headers lie aligned for their
// fields, each frame after the one before, so the walk ends within the block
// whatever the headers say.
uint32_t TcWalkRingBlock(const uint8_t* block, uint32_t blockSize, const sTcRingMatch& match,
                         pTcRingReader& reader)
{
    if (blockSize < sizeof(tpacket_block_desc))
        return 0;
    const auto* descriptor = reinterpret_cast<const tpacket_block_desc*>(block);
    const uint32_t count = descriptor->hdr.bh1.num_pkts;
    uint64_t offset = descriptor->hdr.bh1.offset_to_first_pkt;
    uint32_t frames = 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (offset < sizeof(tpacket_block_desc) || offset % alignof(tpacket3_hdr) != 0 ||
            offset + sizeof(tpacket3_hdr) > blockSize)
            break;
        const auto* header = reinterpret_cast<const tpacket3_hdr*>(block + offset);
        const auto* link = reinterpret_cast<const sockaddr_ll*>(
            block + offset + TPACKET_ALIGN(sizeof(tpacket3_hdr)));
        const uint64_t start = offset + header->tp_mac;
        const uint32_t length = header->tp_snaplen;
        ++frames;
        const uint8_t* payload = nullptr;
        uint32_t payloadLength = 0;
        // A cut frame (snap length short of the wire length) is skipped whole.
        if (header->tp_mac >= TPACKET_ALIGN(sizeof(tpacket3_hdr)) + sizeof(sockaddr_ll) &&
            start <= blockSize && link->sll_pkttype <= PACKET_MULTICAST &&
            length <= blockSize - start && length == header->tp_len &&
            (header->tp_status & TP_STATUS_VLAN_VALID) == 0 &&
            TcRingDatagram(block + start, length, match, payload, payloadLength))
            reader.Datagram(payload, payloadLength);
        if (header->tp_next_offset == 0)
            break;
        offset += header->tp_next_offset;
    }
    return frames;
}
