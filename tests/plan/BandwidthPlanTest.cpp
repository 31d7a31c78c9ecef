// The shared-link plan: what a frame costs on the wire, when cameras fit on
// a link, the share each gets and the byte rate that holds it there.
#include "BandwidthPlan.h"

#include <gtest/gtest.h>

namespace plan {
namespace {

// A megabyte frame at 30 frames per second: 684 data packets of 1464 bytes
// at packet size 1500, 112 of 8964 at 9000.
sCameraDemand Megabyte(uint32_t packetSize)
{
    return {"cam", 1'000'000, 30.0, packetSize};
}

// Beyond the data packets a frame costs two more, of 72 and 44 bytes, and each data packet carries
// 36 bytes of headers. At packet size 1500 that is 684 + 2 = 686 packets and 1'000'000 + 684 * 36
// + 72 + 44 = 1'024'740 datagram bytes. The link adds 38 bytes per packet, so 686 * 38 more makes
// 1'050'808.
TEST(BandwidthPlan, FrameCostsCountEveryPacketsHeadersAndFraming)
{
    struct Case {
        sCameraDemand demand;
        uint64_t packets, datagramBytes, wireBytes;
    } cases[] = {
        {Megabyte(1500), 686, 1'024'740, 1'050'808},
        {Megabyte(9000), 114, 1'004'148, 1'008'480},
        {{"exact", 2 * 1464, 1.0, 1500}, 4, 72 + 2 * 1500 + 44, 72 + 2 * 1500 + 44 + 4 * 38},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PacketsPerFrame(c.demand), c.packets) << c.demand.packetSize;
        EXPECT_EQ(DatagramBytesPerFrame(c.demand), c.datagramBytes) << c.demand.packetSize;
        EXPECT_EQ(WireBytesPerFrame(c.demand), c.wireBytes) << c.demand.packetSize;
    }
}

TEST(BandwidthPlan, CamerasShareTheUsableLinkOrAreRefused)
{
    // Wire bytes per frame, times 8 bits, times 30 frames: 1'050'808 * 240 and 1'008'480 * 240.
    constexpr double kNeeds1500 = 252'193'920, kNeeds9000 = 242'035'200;
    // A plan fits when the summed needs stay within the link less its reserve. Three cameras at
    // packet size 1500 need about 756.6 Mbit/s: a reserve of 20 percent leaves 800 and fits, 25
    // percent leaves 750 and does not.
    struct Case {
        const char* what;
        size_t cameras;
        double linkMbps;
        uint32_t packetSize;
        double reservePercent;
        bool fits;
        double needsEach, shareEach;
    } cases[] = {
        {"one camera takes all the usable link", 1, 1000, 1500, 10, true, kNeeds1500, 900e6},
        {"three on 1 GbE", 3, 1000, 1500, 10, true, kNeeds1500, 300e6},
        {"three on 1 GbE, jumbo packets", 3, 1000, 9000, 10, true, kNeeds9000, 300e6},
        {"eight oversubscribe 1 GbE", 8, 1000, 1500, 10, false, kNeeds1500, 0},
        {"eight on 10 GbE, jumbo packets", 8, 10000, 9000, 10, true, kNeeds9000, 1125e6},
        {"eight on 10 GbE", 8, 10000, 1500, 10, true, kNeeds1500, 1125e6},
        {"a larger reserve leaves too little", 3, 1000, 1500, 25, false, kNeeds1500, 0},
        {"a smaller reserve leaves more", 3, 1000, 1500, 20, true, kNeeds1500, 800e6 / 3},
        {"no reserve", 3, 1000, 1500, 0, true, kNeeds1500, 1000e6 / 3},
    };
    for (const Case& c : cases) {
        const std::vector<sCameraDemand> demands(c.cameras, Megabyte(c.packetSize));
        const sLinkPlan plan = MakePlan(demands, c.linkMbps, c.reservePercent);
        EXPECT_EQ(plan.fits, c.fits) << c.what;
        EXPECT_DOUBLE_EQ(plan.usableBitsPerSecond,
                         c.linkMbps * 1e6 * (100 - c.reservePercent) / 100)
            << c.what;
        EXPECT_DOUBLE_EQ(plan.totalNeedsBitsPerSecond, static_cast<double>(c.cameras) * c.needsEach)
            << c.what;
        // A refused plan still lists every camera with its needs; the share and the setting are
        // what drop to zero.
        ASSERT_EQ(plan.cameras.size(), c.cameras) << c.what;
        for (const sCameraShare& share : plan.cameras) {
            EXPECT_DOUBLE_EQ(share.needsBitsPerSecond, c.needsEach) << c.what;
            // Shares such as 800e6 / 3 have no exact double, hence the tolerance of 1 bit/s.
            EXPECT_NEAR(share.shareBitsPerSecond, c.shareEach, 1) << c.what;
            EXPECT_EQ(share.bytesPerSecondSetting == 0, !c.fits) << c.what;
        }
    }
}

TEST(BandwidthPlan, LargerNeedsGetLargerSharesInProportion)
{
    // At a third of the frame rate the slow camera needs a third of the bandwidth, so the 900
    // Mbit/s split 1:3 into 225 and 675. An equal split would give 450 to both.
    sCameraDemand slow = Megabyte(1500), fast = Megabyte(1500);
    slow.framesPerSecond = 10;
    const sLinkPlan plan = MakePlan({slow, fast}, 1000, 10);
    ASSERT_TRUE(plan.fits);
    EXPECT_NEAR(plan.cameras[0].shareBitsPerSecond, 900e6 / 4, 1);
    EXPECT_NEAR(plan.cameras[1].shareBitsPerSecond, 900e6 * 3 / 4, 1);
}

// The camera meters datagrams: the setting leaves room for the Ethernet
// framing the link adds, so the wire rate stays within the share.
TEST(BandwidthPlan, SettingIsTheShareLessEthernetFramingInBytes)
{
    // The share in bytes is scaled by datagram bytes over wire bytes and rounded down. For 300
    // Mbit/s: 37'500'000 * 1'024'740 / 1'050'808 = 36'569'715.9, which becomes 36'569'715;
    // rounding up would exceed the share.
    struct Case {
        size_t cameras;
        double linkMbps;
        uint32_t packetSize;
        uint64_t setting;
    } cases[] = {
        {3, 1000, 1500, 36'569'715},   // 300 Mbit/s on the wire
        {8, 10000, 9000, 140'020'934}, // 1125 Mbit/s on the wire
    };
    for (const Case& c : cases) {
        const sLinkPlan plan =
            MakePlan(std::vector<sCameraDemand>(c.cameras, Megabyte(c.packetSize)), c.linkMbps, 10);
        for (const sCameraShare& share : plan.cameras)
            EXPECT_EQ(share.bytesPerSecondSetting, c.setting) << c.packetSize;
    }
}

TEST(BandwidthPlan, DemandsWithoutRateOrRoomForDataCannotBePlanned)
{
    EXPECT_TRUE(IsPlannable(Megabyte(1500)));
    EXPECT_FALSE(IsPlannable({"no rate", 1000, 0.0, 1500}));
    // A packet size equal to the headers leaves no payload, so no number of packets could carry
    // the frame.
    EXPECT_FALSE(IsPlannable({"headers only", 1000, 30.0, kPacketHeaderBytes}));
    // An empty list does not count as fitting, although its needs are zero.
    EXPECT_FALSE(MakePlan({}, 1000, 10).fits);
}

} // namespace
} // namespace plan
