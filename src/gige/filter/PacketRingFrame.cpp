#include "gige/filter/PacketRingFrame.h"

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
