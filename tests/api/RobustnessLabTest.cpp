// The public interface against cameras that are slow, frozen, moved, foreign
// or shared by many threads, and against an application that stops the
// library in the middle of things. Runs itself inside a network lab.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "LabSupport.h"
#include "core/Trace.h"

using namespace std::chrono_literals;
using labsupport::AddressOf;
using labsupport::Clock;
using labsupport::IdOf;
using labsupport::LinkLog;
using labsupport::WaitForCount;
using tessra::test::NetLab;
using tessra::test::SimCamera;

namespace {

constexpr uint32_t kControlPrivilege = 0x0A00;
// The low 24 bits read here equal the unique id, which IdOf builds from the last three bytes of
// the simulated camera's MAC address. Hence the 0xFFFFFF masks below.
constexpr uint32_t kMacLow = 0x000C;

double Seconds(Clock::duration elapsed)
{
    return std::chrono::duration<double>(elapsed).count();
}

// Returns seconds and drops the call's own result, so a caller who needs that has to store it from
// inside the lambda.
template <class Call>
double Timed(Call&& call)
{
    auto started = Clock::now();
    call();
    return Seconds(Clock::now() - started);
}

uint32_t ReadRegister(hTcCamera camera, uint32_t address, eTcError* result = nullptr)
{
    // A recognisable filler, so a read that fails without a status check does not pass for a
    // register holding zero.
    uint32_t value = 0xDEADBEEF;
    eTcError status = _Tc_Factory_Test_10(camera, 1, &address, &value, nullptr);
    if (result)
        *result = status;
    return value;
}

// Waits until the camera is (or is no longer) listed as unreachable.
bool InUnreachableList(uint32_t id, bool listed, std::chrono::milliseconds limit)
{
    // The body runs before the clock is looked at, so a limit of 0 ms still gives one look. False
    // means that the wanted state was not seen in time, whichever state that was.
    auto until = Clock::now() + limit;
    do {
        sTcCameraInfo list[8];
        uint32_t filled = TcCameraListUnreachable(list, 8, nullptr);
        bool found = false;
        for (uint32_t i = 0; i < filled; ++i)
            found = found || list[i].UniqueId == id;
        if (found == listed)
            return true;
        std::this_thread::sleep_for(20ms);
    } while (Clock::now() < until);
    return false;
}

// The library's trace lines, for the moments no export shows.
class TraceWatch {
public:
    // The destructor sets the sink to null whoever set it last, so two watches must not overlap.
    // It does so before the members that Take writes to are gone.
    TraceWatch() { TcSetTraceSink(&TraceWatch::Take, this); }
    ~TraceWatch() { TcSetTraceSink(nullptr, nullptr); }

    // Searches the lines kept since construction, so a line that came before the wait counts too.
    // Matching is by substring, and lines are not used up.
    bool WaitFor(const std::string& text, std::chrono::milliseconds limit)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, limit, [&] {
            for (const std::string& line : lines)
                if (line.find(text) != std::string::npos)
                    return true;
            return false;
        });
    }

private:
    static void Take(const char* line, void* context)
    {
        // The line is copied under the lock, since a waiter searches the same vector. The lock is
        // released before the notification so that a woken waiter can take it at once.
        auto* self = static_cast<TraceWatch*>(context);
        {
            std::lock_guard guard(self->mutex);
            self->lines.emplace_back(line);
        }
        self->changed.notify_all();
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> lines;
};

class RobustnessLab : public ::testing::Test {
protected:
    void TearDown() override
    {
        // The results are ignored because tests that did not call Start have nothing registered.
        // The link log is still alive here, as the fixture's members are destroyed after TearDown.
        TcLinkCallbackUnRegister(&LinkLog::Callback, TcLinkAdd);
        TcLinkCallbackUnRegister(&LinkLog::Callback, TcLinkRemove);
        TcUnInitialize();
    }

    void Start()
    {
        // Registration is refused before initialisation, so this order is fixed.
        ASSERT_EQ(TcInitialize(), TcErrNone);
        ASSERT_EQ(TcLinkCallbackRegister(&LinkLog::Callback, TcLinkAdd, &links), TcErrNone);
        ASSERT_EQ(TcLinkCallbackRegister(&LinkLog::Callback, TcLinkRemove, &links), TcErrNone);
    }

    NetLab lab;
    LinkLog links;
};

// Sleeps inside its delivery, then calls the library.
struct SlowReentrant {
    std::atomic<bool> entered{false};
    std::atomic<bool> finished{false};
    // Starts at a count that one camera cannot give, so a later 1 must come from the delivery.
    std::atomic<uint32_t> countSeen{99};

    static void Callback(void* context, eTcInterface, eTcLinkEvent, uint32_t)
    {
        auto* self = static_cast<SlowReentrant*>(context);
        // Set first: the test starts its unregister once it sees this, which then falls into the
        // sleep. finished is set last, after the library call has returned.
        self->entered = true;
        std::this_thread::sleep_for(300ms); // the unregister is waiting by now
        self->countSeen = TcCameraCount();
        self->finished = true;
    }
};

} // namespace

TEST_F(RobustnessLab, UnregisterWaitsForADeliveryThatCallsTheLibrary)
{
    SlowReentrant reentrant;
    ASSERT_EQ(TcInitialize(), TcErrNone);
    ASSERT_EQ(TcLinkCallbackRegister(&SlowReentrant::Callback, TcLinkAdd, &reentrant), TcErrNone);
    lab.addCamera("cam1");
    auto until = Clock::now() + 8s;
    while (!reentrant.entered && Clock::now() < until)
        std::this_thread::sleep_for(5ms);
    ASSERT_TRUE(reentrant.entered);
    // On a thread of its own, so the test can put a limit on it. The unregister has to wait for
    // the sleeping delivery; if it held a lock that TcCameraCount needs meanwhile, neither could
    // go on.
    auto unregistered = std::async(std::launch::async, [] {
        return TcLinkCallbackUnRegister(&SlowReentrant::Callback, TcLinkAdd);
    });
    // A deadlock hangs here until the test's timeout ends the run.
    ASSERT_EQ(unregistered.wait_for(20s), std::future_status::ready);
    EXPECT_EQ(unregistered.get(), TcErrNone);
    EXPECT_TRUE(reentrant.finished); // it returned only after the delivery
    EXPECT_EQ(reentrant.countSeen.load(), 1u);
}

TEST_F(RobustnessLab, MasterOpenRightAfterInitialiseTakesControl)
{
    SimCamera cam = lab.addCamera("cam1");
    ASSERT_EQ(TcInitialize(), TcErrNone);
    hTcCamera camera = nullptr;
    eTcError opened = TcErrNotFound;
    auto until = Clock::now() + 5s;
    // TcErrNotFound means that discovery has not seen the camera yet. Any other result ends the
    // loop, so a wrong refusal in the first moments is reported rather than retried away.
    while (opened == TcErrNotFound && Clock::now() < until) {
        opened = TcCameraOpen(IdOf(cam), TcAccessMaster, &camera);
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_EQ(opened, TcErrNone);
    EXPECT_EQ(ReadRegister(camera, kControlPrivilege), 2u);
    EXPECT_EQ(lab.control("cam1", "status").find("controller=0.0.0.0:0"), std::string::npos);
    EXPECT_EQ(TcCameraClose(camera), TcErrNone);
}

TEST_F(RobustnessLab, InfoRightAfterInitialiseComesFromTheCameraItself)
{
    SimCamera cam = lab.addCamera("cam1");
    ASSERT_EQ(TcInitialize(), TcErrNone);
    sTcCameraInfo info{};
    eTcError described = TcErrNotFound;
    auto until = Clock::now() + 5s;
    while (described == TcErrNotFound && Clock::now() < until) {
        described = TcCameraInfo(IdOf(cam), &info);
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_EQ(described, TcErrNone);
    // From its announcement it would be "monitor only" on no adapter.
    EXPECT_EQ(info.PermittedAccess, 6u);
    EXPECT_NE(info.InterfaceId, 0u);
}

TEST_F(RobustnessLab, ForeignCameraHandleReadsOnlyThatCamera)
{
    lab.addCamera("near");
    SimCamera far = lab.addCamera("far", "mono", "10.77.0.50/24");
    Start();
    ASSERT_TRUE(WaitForCount(1, 8s)); // the neighbour is reachable
    ASSERT_TRUE(InUnreachableList(IdOf(far), true, 6s));
    hTcCamera camera = nullptr;
    ASSERT_EQ(TcCameraOpen(IdOf(far), TcAccessMonitor, &camera), TcErrNone);
    // The neighbour hears every broadcast read too; its answers must not count.
    for (int i = 0; i < 20; ++i) {
        eTcError result = TcErrNone;
        uint32_t low = ReadRegister(camera, kMacLow, &result);
        ASSERT_EQ(result, TcErrNone);
        // The status alone would not do: an answer from the neighbour would also read as success,
        // but would carry the neighbour's own address.
        ASSERT_EQ(low & 0xFFFFFF, IdOf(far)) << "read " << i;
    }
    EXPECT_EQ(TcCameraClose(camera), TcErrNone);
}

TEST_F(RobustnessLab, ClearedUserNameShowsTheModelName)
{
    SimCamera cam = lab.addCamera("cam1");
    lab.control("cam1", "name Left");
    Start();
    ASSERT_TRUE(WaitForCount(1, 8s));
    sTcCameraInfo info{};
    ASSERT_EQ(TcCameraInfo(IdOf(cam), &info), TcErrNone);
    // The field has 16 bytes; bounding the length keeps the copy inside it even if no terminator
    // is there.
    EXPECT_EQ(std::string(info.DisplayName, strnlen(info.DisplayName, 16)), "Left");
    lab.control("cam1", "name");
    std::string shown = "Left";
    auto until = Clock::now() + 6s;
    // The library learns of the change in its own time, so this polls until something other than
    // "Left" is shown. What that is gets checked after the loop.
    while (shown == "Left" && Clock::now() < until) {
        std::this_thread::sleep_for(100ms);
        ASSERT_EQ(TcCameraInfo(IdOf(cam), &info), TcErrNone);
        shown.assign(info.DisplayName, strnlen(info.DisplayName, 16));
    }
    EXPECT_EQ(shown, "TS-1360M");
}

TEST_F(RobustnessLab, SlowCameraHoldsUpNoCallAboutAnother)
{
    SimCamera fast = lab.addCamera("fast");
    SimCamera slow = lab.addCamera("slow", "mono", {}, {"delay 800"});
    // Created before Start, so that no early line is missed.
    TraceWatch traces;
    Start();
    ASSERT_TRUE(links.WaitFor(TcLinkAdd, IdOf(fast), 1, 8s));
    // Seen by discovery, then answering pings: its description from the
    // device starts, a dozen round trips of 800 ms each.
    ASSERT_TRUE(traces.WaitFor(std::to_string(IdOf(slow)) + " is reachable", 8s));
    auto slowInfo = std::async(std::launch::async, [&] {
        sTcCameraInfo info{};
        auto started = Clock::now();
        eTcError result = TcCameraInfo(IdOf(slow), &info);
        return std::make_pair(result, Seconds(Clock::now() - started));
    });
    // Gives the slow description time to begin, so that the calls timed below overlap it.
    std::this_thread::sleep_for(200ms);
    sTcCameraInfo list[4];
    sTcCameraInfo info{};
    hTcCamera camera = nullptr;
    // Preset to a failure, so success has to come from the calls themselves.
    eTcError opened = TcErrInternalFault;
    eTcError read = TcErrInternalFault;
    double listing = Timed([&] { TcCameraList(list, 4, nullptr); });
    double counting = Timed([&] { TcCameraCount(); });
    double describing = Timed([&] { EXPECT_EQ(TcCameraInfo(IdOf(fast), &info), TcErrNone); });
    double opening = Timed([&] { opened = TcCameraOpen(IdOf(fast), TcAccessMaster, &camera); });
    // Uses the handle that the open before it stored, as the close after it does; the order of
    // these three is fixed.
    double reading = Timed([&] { ReadRegister(camera, kControlPrivilege, &read); });
    double closing = Timed([&] { TcCameraClose(camera); });
    auto [slowResult, slowSeconds] = slowInfo.get();
    std::printf("while the slow camera was described (%.2f s): list %.3f s, count %.3f s, "
                "info %.3f s, open %.3f s, raw read %.3f s, close %.3f s\n",
                slowSeconds, listing, counting, describing, opening, reading, closing);
    EXPECT_EQ(opened, TcErrNone);
    EXPECT_EQ(read, TcErrNone);
    EXPECT_EQ(slowResult, TcErrNone);
    // Generous bounds: without the slow camera each takes milliseconds (a
    // close waits 200 ms for the camera to take the release); held up by
    // it, each would take the slow camera's several seconds.
    for (double seconds : {listing, counting, describing, opening, reading, closing})
        EXPECT_LT(seconds, 3.0);
    EXPECT_GT(slowSeconds, 3.0); // the slow camera really was slow
}

TEST_F(RobustnessLab, UnInitialiseDuringAnOpenHandsOutNoHandle)
{
    SimCamera cam = lab.addCamera("cam1", "mono", {}, {"delay 300"});
    ASSERT_EQ(TcInitialize(), TcErrNone); // no link log: it would outlive the library
    ASSERT_TRUE(WaitForCount(1, 20s));
    // Starts out non-null, so the null at the end shows that the failed open wrote it.
    hTcCamera camera = reinterpret_cast<hTcCamera>(uintptr_t{1});
    auto opening = std::async(std::launch::async, [&] {
        return TcCameraOpenByAddr(AddressOf(cam.ip), TcAccessMaster, &camera);
    });
    std::this_thread::sleep_for(400ms); // inside the open's round trips
    TcUnInitialize();
    ASSERT_EQ(opening.wait_for(30s), std::future_status::ready);
    EXPECT_EQ(opening.get(), TcErrBadSequence);
    EXPECT_EQ(camera, nullptr);
    // Nobody controls the camera afterwards, so the interrupted open kept no claim on it.
    EXPECT_NE(lab.control("cam1", "status").find("controller=0.0.0.0:0"), std::string::npos);
}

namespace {

// The READMEM requests a simulated camera has received so far.
uint64_t MemoryReads(NetLab& lab, const std::string& name)
{
    // An absent counter fails the test here and counts as 0, so the caller can still go on.
    std::optional<uint64_t> reads = lab.statusCount(name, "memory-reads");
    EXPECT_TRUE(reads.has_value()) << lab.control(name, "status");
    return reads.value_or(0);
}

} // namespace

// A camera that answers every command 1.1 s late is being described in the
// background; nobody opened it. Uninitialising abandons that description:
// from the moment it begins the camera receives no further memory read,
// although the description had more to make (the user name follows the
// information block, two of its slow round trips later).
TEST_F(RobustnessLab, UnInitialiseAbandonsADescriptionOfASlowCamera)
{
    lab.addCamera("slow", "mono", {}, {"delay 1100"});
    ASSERT_EQ(TcInitialize(), TcErrNone); // no link log: it would outlive the library
    uint64_t before = 0;
    auto until = Clock::now() + 30s;
    // Stops at the first read the simulator has counted. Its answer takes 1.1 s, and the next read
    // waits for it, which leaves time to begin the shutdown before the count could move on.
    while ((before = MemoryReads(lab, "slow")) == 0 && Clock::now() < until)
        std::this_thread::sleep_for(20ms);
    ASSERT_GT(before, 0u) << "the description never reached the device";
    auto stopping = std::async(std::launch::async, [] { TcUnInitialize(); });
    // A hang guard only; waiting for the whole description takes 6 to 15 s.
    ASSERT_EQ(stopping.wait_for(60s), std::future_status::ready);
    EXPECT_EQ(MemoryReads(lab, "slow"), before);
}

TEST_F(RobustnessLab, OpenByNewAddressFindsAMovedCamera)
{
    SimCamera cam = lab.addCamera("cam1");
    Start();
    ASSERT_TRUE(WaitForCount(1, 8s));
    // rfind with position 0 can match at the start alone, so this tests that the reply begins with
    // "ok".
    ASSERT_EQ(lab.control("cam1", "ip 192.168.77.41 255.255.255.0").rfind("ok", 0), 0u);
    hTcCamera camera = nullptr;
    auto started = Clock::now();
    // Called with no wait after the move, so the open has to cope with an address that the library
    // may not have learnt yet.
    ASSERT_EQ(TcCameraOpenByAddr(AddressOf("192.168.77.41"), TcAccessMaster, &camera), TcErrNone);
    std::printf("opened at its new address after %.3f s\n", Seconds(Clock::now() - started));
    EXPECT_EQ(ReadRegister(camera, kMacLow) & 0xFFFFFF, IdOf(cam));
    EXPECT_EQ(TcCameraClose(camera), TcErrNone);
}

TEST_F(RobustnessLab, FrozenCameraGivesLinkEventsInPairs)
{
    SimCamera cam = lab.addCamera("cam1");
    uint32_t id = IdOf(cam);
    Start();
    ASSERT_TRUE(links.WaitFor(TcLinkAdd, id, 1, 8s));
    lab.control("cam1", "unplug");
    auto frozenUntil = Clock::now() + 3s;
    while (Clock::now() < frozenUntil) {
        hTcCamera camera = nullptr;
        // Without a pause, the opens keep touching the camera while it is being lost; that must
        // not produce extra link events, which the pairing check below would show.
        EXPECT_NE(TcCameraOpen(id, TcAccessMaster, &camera), TcErrNone);
    }
    lab.control("cam1", "replug");
    hTcCamera camera = nullptr;
    eTcError opened = TcErrNotFound;
    auto until = Clock::now() + 10s;
    // Unlike the loops that retry on TcErrNotFound alone, this one puts up with any error, as the
    // camera is still coming back.
    while (opened != TcErrNone && Clock::now() < until) {
        opened = TcCameraOpen(id, TcAccessMaster, &camera);
        std::this_thread::sleep_for(50ms);
    }
    ASSERT_EQ(opened, TcErrNone);
    EXPECT_EQ(TcCameraClose(camera), TcErrNone);
    ASSERT_TRUE(WaitForCount(1, 8s));
    std::this_thread::sleep_for(1500ms); // any late event arrives
    std::vector<eTcLinkEvent> events = links.Of(id);
    ASSERT_FALSE(events.empty());
    // Even positions must be adds and odd ones removes. Add, remove, add passes; add, add fails at
    // event 1. Ending on an add means that the camera counts as present.
    for (size_t i = 0; i < events.size(); ++i)
        EXPECT_EQ(events[i], i % 2 == 0 ? TcLinkAdd : TcLinkRemove) << "event " << i;
    EXPECT_EQ(events.back(), TcLinkAdd);
}

TEST_F(RobustnessLab, ConcurrentCallersNeverGetInternalFaults)
{
    SimCamera cam = lab.addCamera("cam1");
    uint32_t id = IdOf(cam);
    Start();
    ASSERT_TRUE(WaitForCount(1, 8s));
    std::atomic<bool> stop{false};
    std::atomic<int> calls{0};
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t) {
        threads.emplace_back([&] {
            // stop is set after both threads have been joined, so neither loop ends early: 2 x 150
            // makes the 300 calls expected below.
            for (int i = 0; i < 150 && !stop; ++i) {
                sTcCameraInfo info{};
                sTcIpSettings settings{};
                eTcError result = TcCameraInfoByAddr(AddressOf(cam.ip), &info, &settings);
                ++calls;
                if (result != TcErrNone) {
                    ++failures;
                    std::printf("info by address: %u\n", result);
                }
            }
        });
    }
    // Opens and closes meanwhile: a call during a close takes its turn.
    std::thread opener([&] {
        while (!stop) {
            hTcCamera camera = nullptr;
            // A failed open is tolerated; the thread is there to open and close while the others
            // ask, not to be checked itself.
            if (TcCameraOpen(id, TcAccessMaster, &camera) == TcErrNone)
                TcCameraClose(camera);
        }
    });
    // The asking threads finish by themselves, while the opener runs until stop is set. Joining it
    // before that would hang.
    for (std::thread& thread : threads)
        thread.join();
    stop = true;
    opener.join();
    EXPECT_EQ(calls.load(), 300);
    EXPECT_EQ(failures.load(), 0);
}

TEST_F(RobustnessLab, SeeksForAbsentAddressesHoldNothingUp)
{
    SimCamera cam = lab.addCamera("cam1");
    uint32_t id = IdOf(cam);
    Start();
    ASSERT_TRUE(WaitForCount(1, 8s));
    std::vector<std::future<eTcError>> seekers;
    for (const char* absent : {"192.168.77.98", "192.168.77.99"}) {
        // absent is captured by value because the loop moves on while the seek runs.
        seekers.push_back(std::async(std::launch::async, [absent] {
            hTcCamera camera = nullptr;
            return TcCameraOpenByAddr(AddressOf(absent), TcAccessMaster, &camera);
        }));
    }
    std::this_thread::sleep_for(200ms);
    sTcCameraInfo list[4];
    hTcCamera camera = nullptr;
    double listing = Timed([&] { EXPECT_EQ(TcCameraList(list, 4, nullptr), 1u); });
    double counting = Timed([&] { EXPECT_EQ(TcCameraCount(), 1u); });
    double opening =
        Timed([&] { EXPECT_EQ(TcCameraOpen(id, TcAccessMaster, &camera), TcErrNone); });
    double closing = Timed([&] { EXPECT_EQ(TcCameraClose(camera), TcErrNone); });
    std::printf("during two 4 s seeks: list %.3f s, count %.3f s, open %.3f s, close %.3f s\n",
                listing, counting, opening, closing);
    // The bound lies below the 4 s of a seek, so a call that had to wait for one to finish would
    // break it.
    for (double seconds : {listing, counting, opening, closing})
        EXPECT_LT(seconds, 2.0);
    for (auto& seeker : seekers)
        EXPECT_EQ(seeker.get(), TcErrNotFound);
}

TEST_F(RobustnessLab, CameraNotYetPingedIsNeverListedAsUnreachable)
{
    SimCamera cam = lab.addCamera("cam1");
    uint32_t id = IdOf(cam);
    Start();
    // From the first discovery answer until the first ping verdict the
    // camera's reachability is unknown: it is listed nowhere then.
    int sightedUnreachable = 0;
    auto until = Clock::now() + 8s;
    while (TcCameraCount() == 0 && Clock::now() < until) {
        sTcCameraInfo list[4];
        uint32_t total = 0;
        TcCameraListUnreachable(list, 4, &total);
        // Counts the polls that saw anything at all on the list, not the cameras. Polling goes on
        // without a pause, so that even a short wrong listing is likely to be caught.
        sightedUnreachable += total != 0;
    }
    ASSERT_EQ(TcCameraCount(), 1u);
    EXPECT_EQ(sightedUnreachable, 0);
    EXPECT_TRUE(InUnreachableList(id, false, 0ms));
}

// A camera on another subnet answers only by broadcast: whichever way it
// is described or opened, it offers monitor access alone.
TEST_F(RobustnessLab, ForeignCameraIsMonitorOnlyByAddressAndById)
{
    SimCamera far = lab.addCamera("far", "mono", "10.77.0.50/24");
    uint32_t id = IdOf(far);
    Start();
    sTcCameraInfo byAddress{};
    // Asked before the camera is waited for in the unreachable list, so the description by address
    // does not depend on that wait.
    ASSERT_EQ(TcCameraInfoByAddr(AddressOf(far.ip), &byAddress, nullptr), TcErrNone);
    EXPECT_EQ(byAddress.UniqueId, id);
    EXPECT_EQ(byAddress.PermittedAccess, 2u);
    ASSERT_TRUE(InUnreachableList(id, true, 6s));
    sTcCameraInfo byId{};
    ASSERT_EQ(TcCameraInfo(id, &byId), TcErrNone);
    EXPECT_EQ(byId.PermittedAccess, 2u);
    EXPECT_EQ(byId.InterfaceId, byAddress.InterfaceId);

    struct Open {
        const char* name;
        eTcAccess access;
        eTcError expected;
        std::function<eTcError(eTcAccess, hTcCamera*)> open;
    };
    auto byIdOpen = [id](eTcAccess access, hTcCamera* camera) {
        return TcCameraOpen(id, access, camera);
    };
    auto byAddressOpen = [&far](eTcAccess access, hTcCamera* camera) {
        return TcCameraOpenByAddr(AddressOf(far.ip), access, camera);
    };
    // Master access is refused both ways and monitor access granted both ways, so the way of
    // addressing must not change the outcome.
    for (const Open& c :
         {Open{"master by id", TcAccessMaster, TcErrAccessDenied, byIdOpen},
          Open{"master by address", TcAccessMaster, TcErrAccessDenied, byAddressOpen},
          Open{"monitor by id", TcAccessMonitor, TcErrNone, byIdOpen},
          Open{"monitor by address", TcAccessMonitor, TcErrNone, byAddressOpen}}) {
        hTcCamera camera = nullptr;
        ASSERT_EQ(c.open(c.access, &camera), c.expected) << c.name;
        if (c.expected != TcErrNone) {
            // A refused open must not leave a handle behind, and there is nothing to read or
            // close, hence the continue.
            EXPECT_EQ(camera, nullptr) << c.name;
            continue;
        }
        EXPECT_EQ(ReadRegister(camera, kMacLow) & 0xFFFFFF, id) << c.name;
        // Closing here lets the next row start with no handle open on this camera.
        EXPECT_EQ(TcCameraClose(camera), TcErrNone) << c.name;
    }
    // Nobody took control on the way.
    EXPECT_NE(lab.control("far", "status").find("controller=0.0.0.0:0"), std::string::npos);
}
