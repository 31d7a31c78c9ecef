// The discoverer against scripted devices: pings, seeks, reachability
// verdicts, loader mode, and hosts on the segment that lie.
#include "gige/discovery/Discoverer.h"
#include "StatusTesting.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <future>
#include <set>
#include <thread>

#include "DiscoveryLink.h"
#include "core/Trace.h"

namespace {

using tDeviceEntries = std::vector<EventLog<eTcDeviceEvent>::Entry>;

// A removal for a device that was never announced as present.
size_t UnpairedRemovals(const tDeviceEntries& entries)
{
    std::set<uint32_t> present;
    size_t unpaired = 0;
    for (const auto& entry : entries) {
        if (entry.event == TcDevDetected || entry.event == TcDevBack)
            present.insert(entry.id);
        else if (entry.event == TcDevMissing && present.erase(entry.id) == 0)
            ++unpaired;
    }
    return unpaired;
}

// Whether a back event for id follows its last loader event.
bool BackAfterLastLoader(const tDeviceEntries& entries, uint32_t id)
{
    bool back = false;
    for (const auto& entry : entries) {
        if (entry.id != id)
            continue;
        if (entry.event == TcDevLoader)
            back = false;
        else if (entry.event == TcDevBack)
            back = true;
    }
    return back;
}

// Counts the trace lines that say the device table is full.
class FullTableTrace {
public:
    FullTableTrace() { TcSetTraceSink(&FullTableTrace::Sink, this); }
    ~FullTableTrace() { TcSetTraceSink(nullptr, nullptr); }
    size_t Lines() const { return lines; }

private:
    static void Sink(const char* line, void* context)
    {
        if (std::strstr(line, "Device table full"))
            ++static_cast<FullTableTrace*>(context)->lines;
    }
    std::atomic<size_t> lines{0};
};

} // namespace

// ---- Pings -----------------------------------------------------------------

TEST_F(DiscoveryLink, PingAnswersOfEitherLengthMakeTheCameraReachable)
{
    struct Case {
        const char* name;
        bool concatenation;
        uint32_t id;
        size_t privilegeEvents; // privilege 2 is read only from a two-value answer
    };
    const Case cases[] = {
        {"two values", true, 0x000111, 1},
        {"first value only (no multi-register reads)", false, 0x000112, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto camera = PlayCamera(MakerMac(c.id));
        camera->concatenation = c.concatenation;
        camera->privilege = 2;
        StartDiscoverer();
        ExpectReachable(c.id);
        EXPECT_TRUE(events.WaitFor(TcDevReachability, c.id));
        discoverer.reset();
        EXPECT_EQ(events.Count(TcDevPrivilegeChanged, c.id), c.privilegeEvents);
    }
}

// ---- Reachability verdicts ---------------------------------------------------

TEST_F(DiscoveryLink, ReachabilityIsUnknownUntilTheFirstPingAnswers)
{
    auto camera = PlayCamera();
    camera->answersReads = false;
    StartDiscoverer();
    ASSERT_TRUE(events.WaitFor(TcDevDetected, camera->Id()));
    ASSERT_TRUE(device->WaitForCount(gvcp::kReadRegCmd, 1, 10000)); // a ping went unanswered
    EXPECT_FALSE(discoverer->IsReachable(camera->Id()));
    EXPECT_FALSE(discoverer->WaitReachabilityKnown(camera->Id(), 0)); // no verdict yet

    auto waited = std::async(
        std::launch::async, [&] { return discoverer->WaitReachabilityKnown(camera->Id(), 30000); });
    camera->answersReads = true;
    EXPECT_TRUE(waited.get());
    EXPECT_TRUE(events.WaitFor(TcDevReachability, camera->Id()));
    EXPECT_TRUE(discoverer->IsReachable(camera->Id()));
}

TEST_F(DiscoveryLink, SilentCameraIsJudgedUnreachableAfterItsPingsRunOut)
{
    auto camera = PlayCamera();
    camera->answersReads = false;
    StartDiscoverer();
    ASSERT_TRUE(events.WaitFor(TcDevDetected, camera->Id()));
    EXPECT_TRUE(discoverer->WaitReachabilityKnown(camera->Id(), 30000));
    EXPECT_FALSE(discoverer->IsReachable(camera->Id()));
    EXPECT_GE(device->Count(gvcp::kReadRegCmd), 4u);
    // It never was reachable: nothing changed for the observer.
    EXPECT_EQ(events.Count(TcDevReachability, camera->Id()), 0u);
}

// Pings and discovery rounds run in step; a camera that answers half a round
// late must still get its first ping before the next round, not a second
// later with the once-a-second pings of known cameras.
TEST_F(DiscoveryLink, CameraDetectedBetweenRoundsIsPingedBeforeTheNextRound)
{
    constexpr uint32_t kLateAddress = 0x0A4D0003;
    auto known = PlayCamera();
    auto late = std::make_shared<ScriptedCamera>(MakerMac(0x000402), kLateAddress);
    HostileDevice& lateDevice = AddDeviceAt(kLateAddress);
    lateDevice.SetScript(Play(late));
    StartDiscoverer();
    ExpectReachable(known->Id());

    ASSERT_TRUE(
        device->WaitForCount(gvcp::kDiscoveryCmd, device->Count(gvcp::kDiscoveryCmd) + 1, 10000));
    uint16_t round = 0;
    sockaddr_in adapterPort{};
    ASSERT_TRUE(device->WaitForDiscovery(round, adapterPort, 10000));
    size_t rounds = device->Count(gvcp::kDiscoveryCmd);
    // The late camera's answer, half a round after the broadcast.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    lateDevice.SendTo(adapterPort, packet::DiscoveryAnswer(round, late->mac, kLateAddress));
    ASSERT_TRUE(events.WaitFor(TcDevDetected, late->Id()));
    ASSERT_TRUE(lateDevice.WaitForCount(gvcp::kReadRegCmd, 1, 10000, 2));
    EXPECT_EQ(device->Count(gvcp::kDiscoveryCmd), rounds) << "pinged only after the next round";
}

TEST_F(DiscoveryLink, WaitForAVerdictReturnsAtOnceWhenNoneIsToCome)
{
    auto camera = PlayCamera();
    camera->answersReads = false;
    StartDiscoverer();
    discoverer->SetSessionOpen(camera->Id(), true); // before detection: the mark holds
    ASSERT_TRUE(events.WaitFor(TcDevDetected, camera->Id()));
    // Each would wait a minute when it waited at all.
    EXPECT_TRUE(discoverer->WaitReachabilityKnown(0xABCDEF, 60000)) << "unknown id";
    EXPECT_TRUE(discoverer->WaitReachabilityKnown(camera->Id(), 60000))
        << "pings paused by a session";
    discoverer->SetSessionOpen(camera->Id(), false);
    discoverer->StopAndWait();
    EXPECT_TRUE(discoverer->WaitReachabilityKnown(camera->Id(), 60000)) << "discoverer stopped";
}

// ---- Seeks -------------------------------------------------------------------

TEST_F(DiscoveryLink, SeekAnswerFromACameraThatMovedIsReported)
{
    constexpr uint32_t kNewAddress = 0x0A4D0003;
    auto camera = PlayCamera();
    StartDiscoverer();
    ExpectReachable(camera->Id());
    // The camera now answers at a further address (its old one still
    // answers discovery: the seek alone must find the new one).
    auto moved = std::make_shared<ScriptedCamera>(camera->mac, kNewAddress);
    AddDeviceAt(kNewAddress).SetScript(Play(moved));

    ASSERT_EQ(discoverer->Seek(htonl(kNewAddress), true), 0u);
    ASSERT_TRUE(events.WaitFor(TcDevSeekAnswered, camera->Id()));
    EXPECT_EQ(discoverer->Seek(htonl(kNewAddress), false), 0u);
    EventLog<eTcDeviceEvent>::Entry answered{};
    ASSERT_TRUE(events.Last(TcDevSeekAnswered, camera->Id(), answered));
    EXPECT_EQ(answered.value, kNewAddress);
    uint32_t source = 0;
    ASSERT_EQ(discoverer->SourceAddressOf(camera->Id(), source), 0u);
    EXPECT_EQ(source, kNewAddress);
}

TEST_F(DiscoveryLink, EveryAddressIsSoughtUntilItsLastSeekerStops)
{
    constexpr uint32_t kFirst = 0x0A4D0003, kSecond = 0x0A4D0004;
    auto firstCamera = std::make_shared<ScriptedCamera>(MakerMac(0x000203), kFirst);
    auto secondCamera = std::make_shared<ScriptedCamera>(MakerMac(0x000204), kSecond);
    HostileDevice& first = AddDeviceAt(kFirst);
    HostileDevice& second = AddDeviceAt(kSecond);
    first.SetScript(Play(firstCamera));
    second.SetScript(Play(secondCamera));
    StartDiscoverer();

    ASSERT_EQ(discoverer->Seek(htonl(kFirst), true), 0u);
    ASSERT_EQ(discoverer->Seek(htonl(kFirst), true), 0u); // two callers seek the same address
    ASSERT_EQ(discoverer->Seek(htonl(kSecond), true), 0u);
    EXPECT_TRUE(events.WaitFor(TcDevSeekAnswered, firstCamera->Id()));
    EXPECT_TRUE(events.WaitFor(TcDevSeekAnswered, secondCamera->Id()));

    // Seeks read eight registers (pings two).
    auto seeks = [](HostileDevice& at) { return at.Count(gvcp::kReadRegCmd, 8); };
    auto awaitSeeks = [](HostileDevice& at, size_t count) {
        return at.WaitForCount(gvcp::kReadRegCmd, count, 10000, 8);
    };
    EXPECT_EQ(discoverer->Seek(htonl(kFirst), false), 0u); // one seeker of the first is left
    size_t firstSeeks = seeks(first);
    ASSERT_TRUE(awaitSeeks(second, seeks(second) + 3));
    EXPECT_TRUE(awaitSeeks(first, firstSeeks + 2));

    EXPECT_EQ(discoverer->Seek(htonl(kFirst), false), 0u); // the last one
    // A round already under way may still reach the first address.
    ASSERT_TRUE(awaitSeeks(second, seeks(second) + 2));
    firstSeeks = seeks(first);
    ASSERT_TRUE(awaitSeeks(second, seeks(second) + 3));
    EXPECT_EQ(seeks(first), firstSeeks);
    EXPECT_EQ(discoverer->Seek(htonl(kSecond), false), 0u);
}

// ---- Loader mode -------------------------------------------------------------

TEST_F(DiscoveryLink, CameraLeavesLoaderModeWithItsNextDiscoveryAnswer)
{
    struct Case {
        const char* name;
        uint32_t id;
        bool listedBefore; // false: it spent its first seconds in the loader
    };
    const Case cases[] = {
        {"camera back from its loader", 0x000131, false},
        {"another host announcing a listed camera's address", 0x000132, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto camera = PlayCamera(MakerMac(c.id));
        camera->answersDiscovery = c.listedBefore;
        StartDiscoverer();
        if (c.listedBefore)
            ExpectReachable(c.id);
        for (int i = 0; i < 3; ++i)
            device->SendTo(LoaderPort(), packet::LoaderAnnouncement(camera->mac));
        ASSERT_TRUE(events.WaitFor(TcDevLoader, c.id, 3));

        camera->answersDiscovery = true;
        EXPECT_TRUE(events.WaitUntil(
            [&](const tDeviceEntries& entries) { return BackAfterLastLoader(entries, c.id); }));
        EXPECT_FALSE(discoverer->IsLoader(c.id));
        EXPECT_TRUE(discoverer->WaitReachabilityKnown(c.id, 10000));
        EXPECT_TRUE(discoverer->IsReachable(c.id));
        discoverer.reset();
    }
}

// ---- Hosts that lie -------------------------------------------------------------

// Each case sends something no camera may make a record from, then a
// marker the discoverer takes through the same port: once the marker's
// event is in, the lie was read.
TEST_F(DiscoveryLink, TrafficNoCameraSentMakesNoRecord)
{
    constexpr uint32_t kAnswering = 0x000101;
    StartDiscoverer();
    uint16_t round = 0;
    sockaddr_in adapterPort{};
    ASSERT_TRUE(device->WaitForDiscovery(round, adapterPort, 10000));
    EXPECT_EQ(discoverer->Seek(htonl(kDeviceAddress), true),
              0u); // seek answers are taken from there

    struct Case {
        const char* name;
        uint32_t liarId;
        std::function<void()> lie;
        eTcDeviceEvent markerEvent;
        uint32_t markerId;
        std::function<void()> marker;
    };
    const Case cases[] = {
        {"discovery answer nobody asked for", 0x000301,
         [&] {
             device->WaitForDiscovery(round, adapterPort, 10000);
             uint16_t stale = static_cast<uint16_t>(round + 0x4000);
             device->SendTo(
                 adapterPort,
                 packet::DiscoveryAnswer(stale ? stale : 1, MakerMac(0x000301), kDeviceAddress));
         },
         TcDevDetected, 0x000302,
         [&] {
             device->SendTo(adapterPort,
                            packet::DiscoveryAnswer(round, MakerMac(0x000302), kDeviceAddress));
         }},
        {"loader announcement with a foreign hardware address", gvcp::UniqueIdOf(kForeignMac),
         [&] { device->SendTo(LoaderPort(), packet::LoaderAnnouncement(kForeignMac)); },
         TcDevLoader, 0x000303,
         [&] { device->SendTo(LoaderPort(), packet::LoaderAnnouncement(MakerMac(0x000303))); }},
        {"seek answer with a foreign hardware address", gvcp::UniqueIdOf(kForeignMac),
         [&] { device->SendTo(adapterPort, packet::SeekAnswer(7, kForeignMac, kDeviceAddress)); },
         TcDevSeekAnswered, 0x000304,
         [&] {
             device->SendTo(adapterPort, packet::SeekAnswer(8, MakerMac(0x000304), kDeviceAddress));
         }},
        {"loader announcement for a camera a session holds", 0x000305,
         [&] {
             discoverer->SetSessionOpen(0x000305, true);
             device->SendTo(LoaderPort(), packet::LoaderAnnouncement(MakerMac(0x000305)));
         },
         TcDevLoader, 0x000306,
         [&] { device->SendTo(LoaderPort(), packet::LoaderAnnouncement(MakerMac(0x000306))); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.lie();
        c.marker();
        ASSERT_TRUE(events.WaitFor(c.markerEvent, c.markerId));
        EXPECT_EQ(events.CountFor(c.liarId), 0u);
        uint32_t source = 0;
        EXPECT_EQ(discoverer->SourceAddressOf(c.liarId, source), TcErrNotFound);
        EXPECT_FALSE(discoverer->IsLoader(c.liarId));
    }
    EXPECT_EQ(discoverer->Seek(htonl(kDeviceAddress), false), 0u);
    EXPECT_EQ(events.CountFor(kAnswering), 0u);
}

// A flood of made-up ids through either way a record is made: the table
// fills up to its bound and refuses the rest (one trace line), no listed
// camera is pushed out, and no removal comes for an id never announced.
TEST_F(DiscoveryLink, FloodOfMadeUpIdsStaysWithinTheTableBound)
{
    constexpr size_t kChunk = 100;
    constexpr size_t kOverflowChunks = 3;
    struct Path {
        const char* name;
        uint32_t firstId;
        uint32_t markerId;
        eTcDeviceEvent markerEvent;
        bool listed; // made records are listed, so they go missing in time
    };
    const Path paths[] = {
        {"loader announcements", 0x010000, 0x00F001, TcDevLoader, false},
        {"answers to a discovery", 0x020000, 0x00F002, TcDevSeekAnswered, true},
    };
    for (const Path& path : paths) {
        SCOPED_TRACE(path.name);
        StartDiscoverer();
        uint16_t round = 0;
        sockaddr_in adapterPort{};
        ASSERT_TRUE(device->WaitForDiscovery(round, adapterPort, 10000));
        EXPECT_EQ(discoverer->Seek(htonl(kDeviceAddress), true), 0u);
        uint32_t nextId = path.firstId;
        auto send = [&](std::vector<uint32_t>& sent, size_t count) {
            device->WaitForDiscovery(round, adapterPort, 10000); // answers go to the latest round
            for (size_t i = 0; i < count; ++i, ++nextId) {
                sent.push_back(nextId);
                device->SendTo(
                    path.listed ? adapterPort : LoaderPort(),
                    path.listed ? packet::DiscoveryAnswer(round, MakerMac(nextId), kDeviceAddress)
                                : packet::LoaderAnnouncement(MakerMac(nextId)));
            }
        };
        auto mark = [&] {
            size_t seen = events.Count(path.markerEvent, path.markerId);
            device->SendTo(path.listed ? adapterPort : LoaderPort(),
                           path.listed
                               ? packet::SeekAnswer(1, MakerMac(path.markerId), kDeviceAddress)
                               : packet::LoaderAnnouncement(MakerMac(path.markerId)));
            return events.WaitFor(path.markerEvent, path.markerId, seen + 1);
        };
        FullTableTrace trace;
        ASSERT_TRUE(mark());
        std::vector<uint32_t> admitted;
        for (int chunk = 0; chunk < 20 && discoverer->RecordCount() < cTcGigEDeviceMap::kCapacity;
             ++chunk) {
            send(admitted,
                 std::min(kChunk, cTcGigEDeviceMap::kCapacity - discoverer->RecordCount()));
            ASSERT_TRUE(mark());
        }
        ASSERT_EQ(discoverer->RecordCount(), cTcGigEDeviceMap::kCapacity);
        EXPECT_EQ(trace.Lines(), 0u);

        std::vector<uint32_t> refused;
        for (size_t chunk = 0; chunk < kOverflowChunks; ++chunk) {
            send(refused, kChunk);
            ASSERT_TRUE(mark());
        }
        EXPECT_EQ(discoverer->RecordCount(), cTcGigEDeviceMap::kCapacity);
        EXPECT_EQ(trace.Lines(), 1u);
        size_t refusedWithEvents = 0;
        for (uint32_t id : refused)
            refusedWithEvents += events.CountFor(id) != 0;
        EXPECT_EQ(refusedWithEvents, 0u);
        EXPECT_EQ(discoverer->Seek(htonl(kDeviceAddress), false), 0u);

        if (path.listed) {
            // The made-up cameras never answer again: each goes missing.
            EXPECT_TRUE(events.WaitUntil(
                [&](const tDeviceEntries& entries) {
                    size_t missing = 0;
                    for (const auto& entry : entries)
                        missing += entry.event == TcDevMissing && entry.id >= path.firstId;
                    return missing >= admitted.size();
                },
                30000));
        } else {
            // Records that were never listed are forgotten within a few
            // silent rounds, and room is made for new devices.
            size_t rounds = device->Count(gvcp::kDiscoveryCmd);
            ASSERT_TRUE(device->WaitForCount(gvcp::kDiscoveryCmd, rounds + 7, 30000));
            EXPECT_EQ(discoverer->RecordCount(), 0u);
            device->SendTo(LoaderPort(), packet::LoaderAnnouncement(MakerMac(0x00F0FF)));
            EXPECT_TRUE(events.WaitFor(TcDevLoader, 0x00F0FF));
        }
        EXPECT_EQ(UnpairedRemovals(events.Entries()), 0u);
        discoverer.reset();
    }
}
