// The transport's side of device events: what it lists and opens, and what
// it passes on.
#include "gige/discovery/Transport.h"
#include "StatusTesting.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "DiscoveryLink.h"

namespace {

using tTransportEntries = std::vector<EventLog<eTcTransportEvent>::Entry>;

// Whether id became reachable after it last came back (from the loader).
bool ReachableAfterLastBack(const tTransportEntries& entries, uint32_t id)
{
    bool reachable = false;
    for (const auto& entry : entries) {
        if (entry.id != id)
            continue;
        if (entry.event == TcTrBack)
            reachable = false;
        else if (entry.event == TcTrReachability)
            reachable = entry.value == 1;
    }
    return reachable;
}

class TransportLink : public DiscoveryLink {
protected:
    void StartTransport()
    {
        device->ForgetDiscovery();
        transport = std::make_unique<cTcGigETransport>(&transportEvents);
        ASSERT_EQ(transport->Start(true), 0u);
        AwaitFirstDiscovery();
    }
    void TearDown() override
    {
        transport.reset();
        DiscoveryLink::TearDown();
    }

    TransportEventLog transportEvents;
    std::unique_ptr<cTcGigETransport> transport;
};

} // namespace

TEST_F(TransportLink, CameraBackFromLoaderModeIsListedAndOpenableAgain)
{
    auto camera = PlayCamera();
    StartTransport();
    ASSERT_TRUE(transportEvents.WaitFor(TcTrReachability, camera->Id()));
    ASSERT_TRUE(transport->IsListable(camera->Id()));

    // Some host announces the camera's hardware address in loader mode.
    for (int i = 0; i < 3; ++i)
        device->SendTo(LoaderPort(), packet::LoaderAnnouncement(camera->mac));
    // The camera goes on answering discovery and pings: it is back from the
    // loader (the liar's loader channel never opens).
    ASSERT_TRUE(transportEvents.WaitFor(TcTrBack, camera->Id()));
    EXPECT_TRUE(transportEvents.WaitUntil([&](const tTransportEntries& entries) {
        return ReachableAfterLastBack(entries, camera->Id());
    }));
    EXPECT_TRUE(transport->IsListable(camera->Id()));
    EXPECT_TRUE(transport->IsOpenable(camera->Id()));
    auto listed = transport->List(true);
    EXPECT_NE(std::find(listed.begin(), listed.end(), camera->Id()), listed.end());
}

TEST_F(TransportLink, SeekAnswerIsPassedOnWithTheAnsweringAddress)
{
    auto camera = PlayCamera();
    StartTransport();
    ASSERT_TRUE(transportEvents.WaitFor(TcTrReachability, camera->Id()));
    ASSERT_EQ(transport->Discoverer()->Seek(htonl(kDeviceAddress), true), 0u);
    EXPECT_TRUE(transportEvents.WaitFor(TcTrSeekAnswered, camera->Id()));
    EXPECT_EQ(transport->Discoverer()->Seek(htonl(kDeviceAddress), false), 0u);
    EventLog<eTcTransportEvent>::Entry answered{};
    ASSERT_TRUE(transportEvents.Last(TcTrSeekAnswered, camera->Id(), answered));
    EXPECT_EQ(answered.value, kDeviceAddress);
}

TEST_F(TransportLink, DevicesDiscoveryForgetsLeaveNoEntryBehind)
{
    auto camera = PlayCamera();
    StartTransport();
    ASSERT_TRUE(transportEvents.WaitFor(TcTrReachability, camera->Id()));
    size_t before = transport->EntryCount();
    // Loader announcements of ids no device will ever use again.
    constexpr uint32_t kFirst = 0x030000;
    constexpr uint32_t kMadeUp = 50;
    for (uint32_t id = kFirst; id < kFirst + kMadeUp; ++id)
        device->SendTo(LoaderPort(), packet::LoaderAnnouncement(MakerMac(id)));
    // Entered at once; their loader channels, which nobody answers, are
    // tried meanwhile by a few jobs.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (transport->EntryCount() < before + kMadeUp && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(transport->EntryCount(), before + kMadeUp);
    // Silent for a few rounds, they are forgotten: by discovery and here.
    ASSERT_TRUE(transportEvents.WaitFor(TcTrForgotten, kFirst + kMadeUp - 1, 1, 15000));
    EXPECT_EQ(transport->EntryCount(), before);
    EXPECT_TRUE(transport->IsListable(camera->Id()));
}
