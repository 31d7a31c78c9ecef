/*
 * Sizes each camera's stream on the wire and, if all fit the link less its reserve, spreads the
 * spare capacity in proportion to need. Packet counts feed datagram bytes, these feed wire bytes,
 * and wire bytes times the frame rate give the need. MakePlan scales the needs up and converts
 * each share back to the datagram rate a camera meters. It checks no demand itself, so IsPlannable
 * must hold for each one beforehand.
 */
#include "BandwidthPlan.h"

#include <cmath>

namespace plan {

namespace {

constexpr uint64_t kLeaderBodyBytes = 36;
constexpr uint64_t kTrailerBodyBytes = 8;
constexpr uint64_t kGvspHeaderBytes = 8;
constexpr uint64_t kIpUdpHeaderBytes = kPacketHeaderBytes - kGvspHeaderBytes;

uint64_t DataPackets(const sCameraDemand& demand)
{
    // A packet size of 36 would divide by zero below, and a smaller one would wrap. The division
    // rounds up: 1,000,000 bytes at packet size 1500 carry 1464 each and take 684 packets.
    const uint64_t dataPerPacket = demand.packetSize - kPacketHeaderBytes;
    return (demand.payloadBytes + dataPerPacket - 1) / dataPerPacket;
}

// The byte rate that puts `wireBitsPerSecond` on the wire: the camera
// counts datagrams, the link also carries their Ethernet framing.
uint64_t SettingFor(const sCameraDemand& demand, double wireBitsPerSecond)
{
    const double datagramShare = static_cast<double>(DatagramBytesPerFrame(demand)) /
                                 static_cast<double>(WireBytesPerFrame(demand));
    // Rounding down keeps the setting within the share; a tiny share still gives 1, not 0.
    const double setting = std::floor(wireBitsPerSecond / 8 * datagramShare);
    return setting < 1 ? 1 : static_cast<uint64_t>(setting);
}

} // namespace

bool IsPlannable(const sCameraDemand& demand)
{
    return demand.packetSize > kPacketHeaderBytes && demand.framesPerSecond > 0 &&
           std::isfinite(demand.framesPerSecond);
}

uint64_t PacketsPerFrame(const sCameraDemand& demand)
{
    return DataPackets(demand) + 2;
}

uint64_t DatagramBytesPerFrame(const sCameraDemand& demand)
{
    const uint64_t leader = kIpUdpHeaderBytes + kGvspHeaderBytes + kLeaderBodyBytes;
    const uint64_t trailer = kIpUdpHeaderBytes + kGvspHeaderBytes + kTrailerBodyBytes;
    return leader + DataPackets(demand) * kPacketHeaderBytes + demand.payloadBytes + trailer;
}

uint64_t WireBytesPerFrame(const sCameraDemand& demand)
{
    return DatagramBytesPerFrame(demand) + PacketsPerFrame(demand) * kEthernetFramingBytes;
}

sLinkPlan MakePlan(const std::vector<sCameraDemand>& demands, double linkMbps,
                   double reservePercent)
{
    sLinkPlan plan;
    plan.linkBitsPerSecond = linkMbps * 1e6;
    plan.usableBitsPerSecond = plan.linkBitsPerSecond * (100 - reservePercent) / 100;
    for (const sCameraDemand& demand : demands) {
        sCameraShare share;
        share.demand = demand;
        share.packetsPerFrame = PacketsPerFrame(demand);
        share.needsBitsPerSecond =
            static_cast<double>(WireBytesPerFrame(demand)) * 8 * demand.framesPerSecond;
        plan.totalNeedsBitsPerSecond += share.needsBitsPerSecond;
        plan.cameras.push_back(share);
    }
    // Refusing an empty list also keeps a zero total out of the division below.
    plan.fits = !demands.empty() && plan.totalNeedsBitsPerSecond <= plan.usableBitsPerSecond;
    if (!plan.fits)
        return plan;
    // At least 1 here: needs of 300 and 150 Mbit/s on 900 usable give 2, so shares of 600 and 300.
    const double scale = plan.usableBitsPerSecond / plan.totalNeedsBitsPerSecond;
    for (sCameraShare& share : plan.cameras) {
        share.shareBitsPerSecond = share.needsBitsPerSecond * scale;
        share.bytesPerSecondSetting = SettingFor(share.demand, share.shareBitsPerSecond);
    }
    return plan;
}

} // namespace plan
