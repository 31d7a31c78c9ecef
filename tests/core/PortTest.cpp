// UDP ports and the adapter list. This binary runs in a private network
// namespace (support/PrivateNetworkMain.cpp); the far side of a link lives
// in a namespace of its own, on a subnet foreign to the host's adapter.
#include "core/Port.h"
#include "StatusTesting.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstring>
#include <memory>
#include <net/if.h>
#include <string>
#include <vector>

#include "core/Adapters.h"
#include "support/PrivateNetwork.h"

namespace {

constexpr uint32_t kWait = 5000; // ms; only so that a lost datagram fails instead of hanging

constexpr uint32_t Ip(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    return a << 24 | b << 16 | c << 8 | d;
}

constexpr uint32_t kLoopback = Ip(127, 0, 0, 1);
constexpr uint32_t kBroadcast = Ip(255, 255, 255, 255);

sockaddr_in Endpoint(uint32_t address, uint16_t port)
{
    sockaddr_in endpoint{};
    endpoint.sin_family = AF_INET;
    endpoint.sin_addr.s_addr = htonl(address);
    endpoint.sin_port = htons(port);
    return endpoint;
}

uint32_t AddressOf(const sockaddr_in& endpoint)
{
    return ntohl(endpoint.sin_addr.s_addr);
}

uint16_t PortOf(const sockaddr_in& endpoint)
{
    return ntohs(endpoint.sin_port);
}

void Send(cTcPort& from, const sockaddr_in& to, const std::string& text)
{
    uint32_t sent = 0;
    ASSERT_EQ(from.SendTo(to, text.data(), static_cast<uint32_t>(text.size()), sent), 0u);
    ASSERT_EQ(sent, text.size());
}

// Waits for one datagram and returns its text and source.
std::string Receive(cTcPort& port, sockaddr_in* source = nullptr)
{
    if (port.WaitReadable(kWait).Failed())
        return "<nothing arrived>";
    char buffer[1500];
    uint32_t received = 0;
    if (port.ReceiveFrom(source, buffer, sizeof buffer, received).Failed())
        return "<receive failed>";
    return std::string(buffer, received);
}

} // namespace

TEST(Port, NothingWaitingGives1009AndAnEmptyRingSucceeds)
{
    cTcPort port(3, 0);
    ASSERT_EQ(port.Status(), 0u);

    char buffer[64];
    uint32_t received = 99;
    EXPECT_EQ(port.ReceiveFrom(nullptr, buffer, sizeof buffer, received), tTcStatus::Network);
    EXPECT_EQ(received, 0u);

    uint8_t ring[2 * 64];
    uint32_t sizes[2] = {7, 7};
    uint32_t total = 7;
    EXPECT_EQ(port.ReceiveBatch(ring, 2, 64, sizes, nullptr, total), tTcStatus::Network);
    EXPECT_EQ(sizes[0], 0u);
    EXPECT_EQ(sizes[1], 0u);
    EXPECT_EQ(total, 0u);
    EXPECT_EQ(port.ReceiveBatch(ring, 0, 64, sizes, nullptr, total), 0u);

    EXPECT_EQ(port.WaitReadable(20), TcErrTimeout);
}

TEST(Port, LoopbackRoundTripReportsTheSource)
{
    cTcPort receiver(7, 0);
    cTcPort sender(8, 0);
    ASSERT_EQ(receiver.Status(), 0u);
    ASSERT_EQ(sender.Status(), 0u);
    EXPECT_EQ(receiver.Id(), 7);
    EXPECT_EQ(receiver.Kind(), TcKindPort);
    EXPECT_GE(receiver.Handle(), 0);
    EXPECT_TRUE(receiver.IsAnyAddress());
    EXPECT_EQ(receiver.BoundAddress(), 0u);
    const uint8_t zero[kTcMacSize] = {};
    EXPECT_EQ(memcmp(receiver.AdapterMac(), zero, kTcMacSize), 0);
    ASSERT_NE(receiver.LocalPort(), 0);
    ASSERT_NE(sender.LocalPort(), receiver.LocalPort());

    Send(sender, Endpoint(kLoopback, receiver.LocalPort()), "hello");
    sockaddr_in source{};
    EXPECT_EQ(Receive(receiver, &source), "hello");
    EXPECT_EQ(AddressOf(source), kLoopback);
    EXPECT_EQ(PortOf(source), sender.LocalPort());

    // Answer the source; the source is optional for the receiver.
    Send(receiver, source, "welcome back");
    EXPECT_EQ(Receive(sender), "welcome back");
}

TEST(Port, ReceiveBatchFillsTheRingInOrderWithSizesAndSources)
{
    cTcPort receiver(1, 0);
    cTcPort first(2, 0);
    cTcPort second(3, 0);
    ASSERT_TRUE(receiver.Status().Ok() && first.Status().Ok() && second.Status().Ok());
    const sockaddr_in to = Endpoint(kLoopback, receiver.LocalPort());

    // The 40-byte datagram does not fit a 16-byte buffer: it is dropped and
    // leaves no gap in the ring.
    Send(first, to, "alpha");
    Send(second, to, std::string(40, 'x'));
    Send(first, to, "fifteen bytes!!");
    Send(second, to, "z");
    ASSERT_EQ(receiver.WaitReadable(kWait), 0u);

    constexpr uint32_t kCount = 4, kSize = 16;
    uint8_t ring[kCount * kSize];
    uint32_t sizes[kCount];
    sockaddr_in sources[kCount];
    uint32_t total = 0;
    ASSERT_EQ(receiver.ReceiveBatch(ring, kCount, kSize, sizes, sources, total), 0u);

    struct Expected {
        std::string text;
        uint16_t from;
    };
    const Expected expected[] = {{"alpha", first.LocalPort()},
                                 {"fifteen bytes!!", first.LocalPort()},
                                 {"z", second.LocalPort()}};
    for (uint32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(ring + i * kSize), sizes[i]),
                  expected[i].text);
        EXPECT_EQ(AddressOf(sources[i]), kLoopback);
        EXPECT_EQ(PortOf(sources[i]), expected[i].from);
    }
    EXPECT_EQ(sizes[3], 0u);
    EXPECT_EQ(total, 21u);

    // A ring smaller than the backlog takes what fits; the rest waits.
    for (const char* text : {"1", "22", "333"})
        Send(first, to, text);
    ASSERT_EQ(receiver.ReceiveBatch(ring, 2, kSize, sizes, nullptr, total), 0u);
    EXPECT_EQ(sizes[0], 1u);
    EXPECT_EQ(sizes[1], 2u);
    EXPECT_EQ(total, 3u);
    ASSERT_EQ(receiver.ReceiveBatch(ring, 2, kSize, sizes, nullptr, total), 0u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(ring), sizes[0]), "333");
    EXPECT_EQ(sizes[1], 0u);
    EXPECT_EQ(receiver.ReceiveBatch(ring, 2, kSize, sizes, nullptr, total), tTcStatus::Network);
}

TEST(Port, ReceiveFromRefusesADatagramLongerThanTheBuffer)
{
    cTcPort receiver(1, 0);
    cTcPort sender(2, 0);
    ASSERT_TRUE(receiver.Status().Ok() && sender.Status().Ok());
    Send(sender, Endpoint(kLoopback, receiver.LocalPort()), std::string(20, 'x'));
    Send(sender, Endpoint(kLoopback, receiver.LocalPort()), "next");
    ASSERT_EQ(receiver.WaitReadable(kWait), 0u);

    char buffer[8];
    uint32_t received = 0;
    EXPECT_EQ(receiver.ReceiveFrom(nullptr, buffer, sizeof buffer, received), tTcStatus::Network);
    EXPECT_EQ(received, 0u);
    // The cut datagram is gone; the next one is whole.
    ASSERT_EQ(receiver.ReceiveFrom(nullptr, buffer, sizeof buffer, received), 0u);
    EXPECT_EQ(std::string(buffer, received), "next");
}

TEST(Port, ReceiveBufferSizeIsExactOrRefusedWith1009)
{
    struct Case {
        uint32_t request;
        tTcStatus expected;
    };
    // 100 bytes is below the system's minimum and gets rounded up.
    const Case cases[] = {{100, tTcStatus::Network}, {65536, tTcStatus::Success}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        cTcPort port(1, 0);
        ASSERT_EQ(port.Status(), 0u);
        uint32_t before = port.ReceiveBufferSize();
        ASSERT_NE(before, 0u);
        EXPECT_EQ(port.SetReceiveBufferSize(c.request), c.expected);
        uint32_t after = port.ReceiveBufferSize();
        EXPECT_NE(after, before); // changed, also when refused
        if (c.expected == 0) {
            EXPECT_EQ(after, 2 * c.request);
        } else {
            EXPECT_NE(after, 2 * c.request);
        }
    }
}

TEST(Port, AnyAddressPortOnATakenNumberFailsWith1009)
{
    cTcPort holder(1, 0);
    ASSERT_EQ(holder.Status(), 0u);
    cTcPort intruder(2, holder.LocalPort());
    EXPECT_EQ(intruder.Status(), tTcStatus::Network);
}

// A veth pair: the host's end "tcnear0" (10.77.1.1/24) stays here, the far
// end "tcfar0" (192.168.77.2/24, a foreign subnet) lives in a namespace of
// its own, where a device would be.
class AdapterNetwork : public testing::Test {
protected:
    static constexpr uint8_t kNearMac[kTcMacSize] = {0x02, 0x54, 0x63, 0x00, 0x00, 0x01};
    static constexpr uint8_t kFarMac[kTcMacSize] = {0x02, 0x54, 0x63, 0x00, 0x00, 0x02};
    static constexpr uint32_t kNearAddress = Ip(10, 77, 1, 1);
    static constexpr uint32_t kFarAddress = Ip(192, 168, 77, 2);

    void SetUp() override
    {
        ASSERT_TRUE(tctest::InPrivateNetwork());
        ASSERT_EQ(far.Error(), "");
        tctest::sTestLinkEnd nearEnd{"tcnear0", {}, "10.77.1.1/24"};
        tctest::sTestLinkEnd farEnd{"tcfar0", {}, ""};
        memcpy(nearEnd.mac, kNearMac, kTcMacSize);
        memcpy(farEnd.mac, kFarMac, kTcMacSize);
        ASSERT_EQ(AddPair(nearEnd, farEnd), "");
        ASSERT_EQ(far.Adopt("tcfar0"), "");
        farEnd.cidr = "192.168.77.2/24";
        ASSERT_EQ(far.Configure(farEnd), "");
    }

    void TearDown() override
    {
        // Deleting one end of a pair takes the other end with it.
        for (const std::string& name : links)
            EXPECT_EQ(tctest::DeleteLink(name), "");
    }

    // Adds a veth pair that TearDown deletes.
    std::string AddPair(const tctest::sTestLinkEnd& first, const tctest::sTestLinkEnd& second)
    {
        std::string failed = tctest::AddVethPair(first, second);
        if (failed.empty())
            links.push_back(first.name);
        return failed;
    }

    // An adapter-bound port on the far end, created in the far namespace.
    std::unique_ptr<cTcPort> FarPort()
    {
        std::unique_ptr<cTcPort> port;
        EXPECT_EQ(far.Inside([&] { port = std::make_unique<cTcPort>(9, kFarMac, 0); }), "");
        return port;
    }

    tctest::cTestNamespace far;
    std::vector<std::string> links;
};

TEST_F(AdapterNetwork, ListFindsTheAdapterByMacWithIndexAddressAndMask)
{
    // A labelled second address must not displace the first.
    ASSERT_EQ(
        tctest::RunIp({"addr", "add", "10.88.0.1/16", "dev", "tcnear0", "label", "tcnear0:1"}), "");

    cTcAdapterList list;
    ASSERT_EQ(list.Read(), 0u);
    const sTcAdapter* adapter = list.FindByMac(kNearMac);
    ASSERT_NE(adapter, nullptr);
    EXPECT_STREQ(adapter->name, "tcnear0");
    EXPECT_EQ(adapter->index, if_nametoindex("tcnear0"));
    EXPECT_EQ(adapter->address, kNearAddress);
    EXPECT_EQ(adapter->netmask, Ip(255, 255, 255, 0));
    // Loopback is no adapter, and the far end is not in this namespace.
    ASSERT_EQ(list.Adapters().size(), 1u);
    EXPECT_EQ(list.FindByMac(kFarMac), nullptr);

    sTcAdapter found{};
    EXPECT_EQ(cTcAdapterList::Lookup(kNearMac, found), 0u);
    EXPECT_EQ(found.index, adapter->index);
    EXPECT_EQ(cTcAdapterList::Lookup(kFarMac, found), TcErrNotFound);
}

TEST_F(AdapterNetwork, AdapterBoundPortsDescribeThemselvesAndShareANumber)
{
    const uint8_t unknown[kTcMacSize] = {0x02, 0x54, 0x63, 0xEE, 0xEE, 0xEE};
    cTcPort nowhere(1, unknown, 0);
    EXPECT_EQ(nowhere.Status(), TcErrNotFound);

    cTcPort first(1, kNearMac, 0);
    ASSERT_EQ(first.Status(), 0u);
    EXPECT_FALSE(first.IsAnyAddress());
    EXPECT_EQ(first.BoundAddress(), kNearAddress);
    EXPECT_EQ(memcmp(first.AdapterMac(), kNearMac, kTcMacSize), 0);
    ASSERT_NE(first.LocalPort(), 0);

    cTcPort second(2, kNearMac, first.LocalPort());
    EXPECT_EQ(second.Status(), 0u);
    EXPECT_EQ(second.LocalPort(), first.LocalPort());

    // The any-address kind does not share.
    cTcPort intruder(3, first.LocalPort());
    EXPECT_EQ(intruder.Status(), tTcStatus::Network);
}

TEST_F(AdapterNetwork, AdapterBoundPortsExchangeBroadcastsAcrossSubnets)
{
    // A second adapter, whose port on the same number must hear nothing of
    // the first adapter's traffic.
    tctest::sTestLinkEnd otherNear{"tcnear1", {0x02, 0x54, 0x63, 0x00, 0x01, 0x01}, "10.78.1.1/24"};
    tctest::sTestLinkEnd otherFar{"tcfar1", {0x02, 0x54, 0x63, 0x00, 0x01, 0x02}, ""};
    ASSERT_EQ(AddPair(otherNear, otherFar), "");

    cTcPort host(1, kNearMac, 0);
    ASSERT_EQ(host.Status(), 0u);
    cTcPort other(2, otherNear.mac, host.LocalPort());
    ASSERT_EQ(other.Status(), 0u);
    std::unique_ptr<cTcPort> device = FarPort();
    ASSERT_TRUE(device);
    ASSERT_EQ(device->Status(), 0u);

    // As a device on a foreign subnet answers discovery.
    Send(*device, Endpoint(kBroadcast, host.LocalPort()), "answer");
    sockaddr_in source{};
    EXPECT_EQ(Receive(host, &source), "answer");
    EXPECT_EQ(AddressOf(source), kFarAddress);
    EXPECT_EQ(PortOf(source), device->LocalPort());
    EXPECT_EQ(other.WaitReadable(100), TcErrTimeout);

    // As the host broadcasts discovery: it leaves through its own adapter.
    Send(host, Endpoint(kBroadcast, device->LocalPort()), "discover");
    EXPECT_EQ(Receive(*device, &source), "discover");
    EXPECT_EQ(AddressOf(source), kNearAddress);
    EXPECT_EQ(PortOf(source), host.LocalPort());
}

TEST_F(AdapterNetwork, AdapterBoundPortsReachAForeignSubnetDirectly)
{
    // Routed, this would go to a gateway that does not exist.
    ASSERT_EQ(tctest::RunIp({"route", "add", "default", "via", "10.77.1.254", "dev", "tcnear0"}),
              "");
    cTcPort host(1, kNearMac, 0);
    ASSERT_EQ(host.Status(), 0u);
    std::unique_ptr<cTcPort> device = FarPort();
    ASSERT_TRUE(device);
    ASSERT_EQ(device->Status(), 0u);

    Send(host, Endpoint(kFarAddress, device->LocalPort()), "ping");
    sockaddr_in source{};
    EXPECT_EQ(Receive(*device, &source), "ping");
    // The device has no route back at all.
    Send(*device, source, "pong");
    EXPECT_EQ(Receive(host), "pong");
}

TEST_F(AdapterNetwork, JoinedGroupIsReceivedUntilLeft)
{
    constexpr uint32_t kGroup = Ip(239, 255, 0, 1);
    cTcPort host(1, kNearMac, 0);
    ASSERT_EQ(host.Status(), 0u);
    std::unique_ptr<cTcPort> device = FarPort();
    ASSERT_TRUE(device);
    ASSERT_EQ(device->Status(), 0u);
    const sockaddr_in group = Endpoint(kGroup, host.LocalPort());

    ASSERT_EQ(host.JoinGroup(kGroup), 0u);
    Send(*device, group, "frame");
    sockaddr_in source{};
    EXPECT_EQ(Receive(host, &source), "frame");
    EXPECT_EQ(AddressOf(source), kFarAddress);

    ASSERT_EQ(host.LeaveGroup(kGroup), 0u);
    Send(*device, group, "unheard");
    EXPECT_EQ(host.WaitReadable(100), TcErrTimeout);

    EXPECT_EQ(host.LeaveGroup(kGroup), tTcStatus::SystemFailure);      // not a member
    EXPECT_EQ(host.JoinGroup(kNearAddress), tTcStatus::SystemFailure); // not a group
}
