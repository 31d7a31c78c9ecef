/*
 * Builds the network the discoverer is tested on and plays the cameras at its far end. SetUp
 * creates the link into a new namespace and opens a device there; StartDiscoverer then runs a
 * discoverer on the host end and returns once its first broadcast has arrived. A ScriptedCamera
 * becomes a device's script through Play, so each command the device passes to the script is
 * answered from the camera's current knobs, which tests may turn meanwhile. What the discoverer
 * concludes comes back through the shared event log.
 */
#include "DiscoveryLink.h"

#include <arpa/inet.h>

namespace {

const tctest::sTestLinkEnd kHostEnd{"tdisc0", {0x02, 0x00, 0x00, 0x4D, 0x00, 0x01}, "10.77.0.1/24"};
const tctest::sTestLinkEnd kFarEnd{"tdisc1", {0x02, 0x00, 0x00, 0x4D, 0x00, 0x02}, "10.77.0.2/24"};

std::string AddressText(uint32_t address)
{
    in_addr bytes{htonl(address)};
    char text[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, &bytes, text, sizeof text);
    return text;
}

} // namespace

bool ScriptedCamera::Register(uint32_t at, uint32_t& value) const
{
    switch (at) {
    case gvcp::reg::kMacHigh:
        value = mac.high;
        return true;
    case gvcp::reg::kMacLow:
        value = mac.low;
        return true;
    case gvcp::reg::kCurrentIp:
        value = address;
        return true;
    case gvcp::reg::kCurrentSubnet:
        value = packet::kSubnet;
        return true;
    case gvcp::reg::kControlPrivilege:
        value = privilege;
        return true;
    default:
        // The 16 bytes from kUserName read as zero; an address outside them returns false, which
        // leaves the whole read unanswered.
        value = 0;
        return at >= gvcp::reg::kUserName && at < gvcp::reg::kUserName + 16;
    }
}

std::vector<tBytes> ScriptedCamera::Answer(const tBytes& command)
{
    uint16_t id = packet::RequestId(command);
    switch (packet::Code(command)) {
    case gvcp::kDiscoveryCmd:
        if (answersDiscovery)
            return {packet::DiscoveryAnswer(id, mac, address)};
        return {};
    case gvcp::kReadRegCmd: {
        if (!answersReads)
            return {};
        std::vector<uint32_t> values;
        for (uint32_t at : packet::Registers(command)) {
            uint32_t value = 0;
            if (!Register(at, value))
                return {};
            values.push_back(value);
            // With concatenation clear, a two-register ping gets one value back.
            if (!concatenation)
                break;
        }
        return {packet::ReadRegAnswer(id, values)};
    }
    default:
        return {};
    }
}

HostileDevice::Script Play(std::shared_ptr<ScriptedCamera> camera)
{
    // The script holds its own share of the camera, which therefore lives as long as the script
    // does.
    return [camera](const tBytes& command) { return camera->Answer(command); };
}

void DiscoveryLink::SetUp()
{
    ASSERT_EQ(tctest::LinkToNewNamespace(kHostEnd, kFarEnd, far), "");
    device = std::make_unique<HostileDevice>(*far, 0);
    ASSERT_EQ(device->Error(), "");
}

void DiscoveryLink::TearDown()
{
    // The discoverer goes first because it reports to the event log and talks to the devices; the
    // devices go before the namespace they were opened in.
    discoverer.reset(); // stops it
    device.reset();
    moreDevices.clear();
    tctest::DeleteLink(kHostEnd.name);
    far.reset();
}

void DiscoveryLink::StartDiscoverer()
{
    // Without this, the wait below could be met by the former discoverer's broadcast, and answers
    // would go to a closed port.
    device->ForgetDiscovery(); // a former discoverer's port is gone
    discoverer = std::make_unique<cTcGigEDiscoverer>(&events, true);
    ASSERT_EQ(discoverer->Status(), 0u);
    ASSERT_EQ(discoverer->Start(), 0u);
    AwaitFirstDiscovery();
}

void DiscoveryLink::AwaitFirstDiscovery()
{
    uint16_t requestId = 0;
    sockaddr_in from{};
    ASSERT_TRUE(device->WaitForDiscovery(requestId, from, 10000));
}

HostileDevice& DiscoveryLink::AddDeviceAt(uint32_t address)
{
    EXPECT_EQ(far->RunIp({"addr", "add", AddressText(address) + "/24", "dev", kFarEnd.name}), "");
    moreDevices.push_back(std::make_unique<HostileDevice>(*far, address));
    EXPECT_EQ(moreDevices.back()->Error(), "");
    // The reference stays good when more devices are added, since the vector moves only the owning
    // pointers.
    return *moreDevices.back();
}

sockaddr_in DiscoveryLink::Endpoint(uint32_t address, uint16_t port)
{
    sockaddr_in endpoint{};
    endpoint.sin_family = AF_INET;
    endpoint.sin_addr.s_addr = htonl(address);
    endpoint.sin_port = htons(port);
    return endpoint;
}

std::shared_ptr<ScriptedCamera> DiscoveryLink::PlayCamera(gvcp::Mac mac)
{
    auto camera = std::make_shared<ScriptedCamera>(mac, kDeviceAddress);
    device->SetScript(Play(camera));
    return camera;
}

void DiscoveryLink::ExpectReachable(uint32_t id)
{
    ASSERT_TRUE(events.WaitFor(TcDevDetected, id));
    ASSERT_TRUE(discoverer->WaitReachabilityKnown(id, 10000));
    ASSERT_TRUE(discoverer->IsReachable(id));
}
