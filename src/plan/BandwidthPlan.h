// How several cameras share one link: what each one's stream needs on the
// wire, its share of the usable link and the byte rate that keeps it there.
// Pure arithmetic, shared by the tessra command and Orvisto.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plan {

// What one camera streams, as its attributes say.
struct sCameraDemand {
    std::string name;
    uint64_t payloadBytes = 0; // "TotalBytesPerFrame"
    double framesPerSecond = 0;
    uint32_t packetSize = 0; // "PacketSize": IP, UDP and GVSP headers included
};

struct sCameraShare {
    sCameraDemand demand;
    uint64_t packetsPerFrame = 0;       // leader, data packets, trailer
    double needsBitsPerSecond = 0;      // on the wire, Ethernet framing included
    double shareBitsPerSecond = 0;      // of the usable link; 0 when the plan is refused
    uint64_t bytesPerSecondSetting = 0; // "StreamBytesPerSecond" for the share
};

struct sLinkPlan {
    double linkBitsPerSecond = 0;
    double usableBitsPerSecond = 0; // the link less the reserve
    double totalNeedsBitsPerSecond = 0;
    bool fits = false;
    std::vector<sCameraShare> cameras;
};

// Header bytes of every stream packet: IP 20, UDP 8, GVSP 8. The packet size
// counts them; the image data is the rest.
inline constexpr uint32_t kPacketHeaderBytes = 36;
// What Ethernet adds around each IP datagram on the wire: preamble and start
// 8, MAC header 14, frame check 4, inter-frame gap 12.
inline constexpr uint32_t kEthernetFramingBytes = 38;

// Whether a demand can be planned at all: a packet size with room for
// data beyond its headers and a frame rate above 0.
bool IsPlannable(const sCameraDemand& demand);

// Leader, the data packets that carry the payload, and trailer.
uint64_t PacketsPerFrame(const sCameraDemand& demand);

// Bytes the camera sends per frame counted as IP datagrams (what its byte
// rate meters), and the same on the wire.
uint64_t DatagramBytesPerFrame(const sCameraDemand& demand);
uint64_t WireBytesPerFrame(const sCameraDemand& demand);

// Every camera gets what it needs and the same fraction of what the
// usable link has to spare; a plan whose total need exceeds the usable
// link does not fit and gives no shares. Demands must be plannable.
sLinkPlan MakePlan(const std::vector<sCameraDemand>& demands, double linkMbps,
                   double reservePercent);

// Megabits per second (10^6), as link speeds are given.
inline double Mbps(double bitsPerSecond)
{
    return bitsPerSecond / 1e6;
}

} // namespace plan
