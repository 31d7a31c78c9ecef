// Finding, listing, describing and opening simulated cameras through the
// public interface, in a network lab.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <future>
#include <mutex>
#include <pthread.h>
#include <string>
#include <thread>
#include <vector>

#include "LabSupport.h"

using namespace std::chrono_literals;
using labsupport::AddressOf;
using labsupport::Clock;
using labsupport::IdOf;
using labsupport::LinkLog;
using labsupport::WaitForCount;
using tessra::test::NetLab;
using tessra::test::SimCamera;

namespace {

// Gives each test a network lab, the cameras added to it and a log of link events. TearDown runs
// before the members are destroyed, so the callbacks are unregistered while the log they write to
// still exists.
class CameraLab : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Registrations outlive an uninitialisation: the log is ours to end.
        TcLinkCallbackUnRegister(&LinkLog::Callback, TcLinkAdd);
        // Results are ignored here: a test need not have registered each of the three events.
        TcLinkCallbackUnRegister(&LinkLog::Callback, TcLinkRemove);
        TcLinkCallbackUnRegister(&LinkLog::Callback, TcLinkLoader);
        TcUnInitialize();
    }

    // Starts the library with the given number of cameras, named cam1, cam2 and so on and each
    // given the same faults, and waits until all are counted. Loader events are not logged; a test
    // that needs them registers for them itself.
    void Initialise(int cameras, const std::vector<std::string>& faults = {})
    {
        for (int i = 0; i < cameras; ++i)
            added.push_back(lab.addCamera("cam" + std::to_string(i + 1), "mono", {}, faults));
        ASSERT_EQ(TcInitialize(), TcErrNone);
        // Right away: the cameras' add events come a ping later.
        ASSERT_EQ(TcLinkCallbackRegister(&LinkLog::Callback, TcLinkAdd, &links), TcErrNone);
        ASSERT_EQ(TcLinkCallbackRegister(&LinkLog::Callback, TcLinkRemove, &links), TcErrNone);
        ASSERT_TRUE(WaitForCount(static_cast<uint32_t>(cameras), 5s));
    }

    // A device in loader mode, once announced. Add and loader events are
    // logged from the library's start.
    SimCamera StartWithALoader()
    {
        // EXPECT instead of ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value. Callers check HasFailure() afterwards.
        EXPECT_EQ(TcInitialize(), TcErrNone);
        EXPECT_EQ(TcLinkCallbackRegister(&LinkLog::Callback, TcLinkLoader, &links), TcErrNone);
        EXPECT_EQ(TcLinkCallbackRegister(&LinkLog::Callback, TcLinkAdd, &links), TcErrNone);
        // Added after both registrations, so none of its events can be missed.
        SimCamera loader = lab.addCamera("boot", "loader");
        EXPECT_TRUE(links.WaitFor(TcLinkLoader, IdOf(loader), 1, 8s));
        return loader;
    }

    NetLab lab;
    std::vector<SimCamera> added;
    LinkLog links;
};

// Raw register access against the camera as built and against one whose
// firmware serves only the first register of a READREG or WRITEREG.
struct CameraKind {
    // Becomes the suffix of the test's name, so it has to consist of letters and digits.
    const char* name;
    // Passed to the lab when the camera is created; empty for the camera as built.
    std::vector<std::string> faults;
};

// Adds the parameter through WithParamInterface, since CameraLab already derives from
// ::testing::Test and TestWithParam would bring in a second one.
class CameraLabRaw : public CameraLab, public ::testing::WithParamInterface<CameraKind> {};

} // namespace

TEST_F(CameraLab, ListsThreeCamerasInIdOrderAndDescribesThem)
{
    Initialise(3);
    sTcCameraInfo list[1];
    uint32_t connected = 0;
    // The array has room for one of three cameras: the result counts the entries filled, while the
    // total is reported separately.
    EXPECT_EQ(TcCameraList(list, 1, &connected), 1u);
    EXPECT_EQ(connected, 3u);
    EXPECT_EQ(list[0].UniqueId, IdOf(added[0]));
    // The total may be left out by passing null.
    EXPECT_EQ(TcCameraList(list, 1, nullptr), 1u);

    sTcCameraInfo info{};
    ASSERT_EQ(TcCameraInfo(IdOf(added[1]), &info), TcErrNone);
    EXPECT_STREQ(info.SerialString, "02-1360A-00002");
    // The version letter is held as its character code, 65 for 'A'.
    EXPECT_EQ(info.PartVersion, uint32_t{'A'});
    EXPECT_EQ(info.PermittedAccess, 6u);
    EXPECT_EQ(info.InterfaceType, TcInterfaceEthernet);
    // strnlen bounds the read to 16 bytes, so the comparison does not depend on a terminating
    // zero.
    EXPECT_EQ(std::string(info.DisplayName, strnlen(info.DisplayName, 16)), "TS-1360M");
    EXPECT_EQ(TcCameraInfo(0x777777, &info), TcErrNotFound);

    // Every add event came on the plug-and-play thread.
    EXPECT_TRUE(links.WaitFor(TcLinkAdd, IdOf(added[2]), 1, 2s));
    // The library's thread appends to the log, so the list is read under its mutex.
    std::lock_guard guard(links.mutex);
    for (const std::string& thread : links.threads)
        EXPECT_EQ(thread, "GvPnPNotifier");
}

TEST_F(CameraLab, UnpluggedCameraIsRemovedOnceAndComesBack)
{
    Initialise(1);
    uint32_t id = IdOf(added[0]);
    // The first add event is awaited before unplugging, so that the return can be told apart as
    // the second one.
    ASSERT_TRUE(links.WaitFor(TcLinkAdd, id, 1, 2s));
    auto unplugged = Clock::now();
    lab.control("cam1", "unplug");
    ASSERT_TRUE(links.WaitFor(TcLinkRemove, id, 1, 8s));
    auto took = Clock::now() - unplugged;
    // The bounds catch both a library that gives the camera up too soon and one that notices its
    // loss too late.
    EXPECT_GE(took, 2s);
    EXPECT_LE(took, 6s);
    EXPECT_EQ(TcCameraCount(), 0u);
    sTcCameraInfo info{};
    EXPECT_EQ(TcCameraInfo(id, &info), TcErrNotFound);
    lab.control("cam1", "replug");
    // WaitFor counts from the start of the log: 2 means the first arrival plus the return.
    EXPECT_TRUE(links.WaitFor(TcLinkAdd, id, 2, 8s));
    EXPECT_EQ(links.Count(TcLinkRemove, id), 1);
    EXPECT_TRUE(WaitForCount(1, 3s));
}

TEST_P(CameraLabRaw, OpensOnceAsMasterAndAsMonitorUnderForeignControl)
{
    // The body runs once per CameraKind and expects the same results from both, so a device that
    // serves one register at a time must not show through the raw calls.
    Initialise(1, GetParam().faults);
    uint32_t id = IdOf(added[0]);
    hTcCamera camera = nullptr;
    ASSERT_EQ(TcCameraOpen(id, TcAccessMaster, &camera), TcErrNone);
    ASSERT_NE(camera, nullptr);
    hTcCamera second = nullptr;
    // A second master open from the same process fails even though the camera is there and
    // working.
    EXPECT_EQ(TcCameraOpen(id, TcAccessMaster, &second), TcErrInternalFault);
    // The first handle still works: a raw read of the control privilege.
    uint32_t address = 0x0A00, value = 0, done = 0;
    EXPECT_EQ(_Tc_Factory_Test_10(camera, 1, &address, &value, &done), TcErrNone);
    EXPECT_EQ(value, 2u);
    EXPECT_EQ(done, 1u);
    // The same read as a command built by the caller.
    uint8_t payload[4] = {0x00, 0x00, 0x0A, 0x00};
    // The payload is the register address 0x00000A00 with its highest byte first, so this asks for
    // the same register as the call above.
    sTcRawCommand command{};
    command.Command = 0x0080;
    command.Acknowledge = 0x0081;
    command.Payload = payload;
    command.PayloadLength = sizeof payload;
    uint8_t reply[TC_RAW_REPLY_SIZE] = {};
    // Starts at a value other than 0, so the 0 expected below has to come from the call.
    uint32_t answerStatus = 0xFFFF;
    EXPECT_EQ(_Tc_Factory_Test_100(camera, &command, &answerStatus, reply), TcErrNone);
    EXPECT_EQ(answerStatus, 0u);
    // The register arrives highest byte first, so the value 2 is found in the last of its four
    // bytes.
    EXPECT_EQ(reply[3], 2);
    // Several registers in one call: done counts every one of them.
    uint32_t writes[2] = {0x0938, 0x0D08};
    uint32_t written[2] = {5000, 40};
    done = 0;
    // A device without concatenation handles just the first register of a command; a count of 2
    // shows that the second was written as well.
    EXPECT_EQ(_Tc_Factory_Test_11(camera, 2, writes, written, &done), TcErrNone);
    EXPECT_EQ(done, 2u);
    // Reads back the two registers just written, plus a third whose value is known from the lab.
    uint32_t reads[3] = {0x0938, 0x0D08, 0x0024};
    uint32_t values[3] = {};
    done = 0;
    EXPECT_EQ(_Tc_Factory_Test_10(camera, 3, reads, values, &done), TcErrNone);
    EXPECT_EQ(done, 3u);
    EXPECT_EQ(values[0], 5000u);
    EXPECT_EQ(values[1], 40u);
    // AddressOf gives network byte order while the register value is in host order, hence ntohl.
    EXPECT_EQ(values[2], ntohl(AddressOf(added[0].ip)));
    EXPECT_EQ(TcCameraClose(camera), TcErrNone);

    // From here on another controller holds the camera, so master access is refused and monitor
    // access is still granted.
    lab.control("cam1", "take-control");
    EXPECT_EQ(TcCameraOpen(id, TcAccessMaster, &camera), TcErrAccessDenied);
    // The variable still held the closed handle, so null shows that a denied open clears it.
    EXPECT_EQ(camera, nullptr);
    ASSERT_EQ(TcCameraOpen(id, TcAccessMonitor, &camera), TcErrNone);
    uint8_t memory[16] = {};
    EXPECT_EQ(_Tc_Factory_Test_12(camera, 0x68, 16, memory), TcErrNone);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(memory), 8), "TS-1360M");
    uint32_t heartbeat = 0x0938, timeout = 9000;
    // A monitor handle can read, as above, but a register write is refused. The count pointer is
    // null here, which is permitted.
    EXPECT_EQ(_Tc_Factory_Test_11(camera, 1, &heartbeat, &timeout, nullptr), TcErrForbidden);
    EXPECT_EQ(TcCameraClose(camera), TcErrNone);
}

INSTANTIATE_TEST_SUITE_P(
    Cameras, CameraLabRaw,
    ::testing::Values(CameraKind{"Concatenating", {}},
                      CameraKind{"WithoutConcatenation", {"no-concatenation on"}}),
    [](const ::testing::TestParamInfo<CameraKind>& row) { return std::string(row.param.name); });

TEST_F(CameraLab, OpenByAddressFindsACameraAndGivesUpOnSilence)
{
    Initialise(1);
    hTcCamera camera = nullptr;
    ASSERT_EQ(TcCameraOpenByAddr(AddressOf(added[0].ip), TcAccessMaster, &camera), TcErrNone);
    EXPECT_EQ(TcCameraClose(camera), TcErrNone);

    // No camera has this address. The open must keep trying for at least 3.5 seconds before it
    // reports "not found"; the plain query for information reports a timeout instead.
    auto started = Clock::now();
    EXPECT_EQ(TcCameraOpenByAddr(AddressOf("192.168.77.99"), TcAccessMaster, &camera),
              TcErrNotFound);
    EXPECT_GE(Clock::now() - started, 3500ms);
    sTcCameraInfo info{};
    EXPECT_EQ(TcCameraInfoByAddr(AddressOf("192.168.77.99"), &info, nullptr), TcErrTimeout);
}

// Without discovery a camera is found only when asked for by address. Its
// record comes from the device, and its add event follows whichever of the
// application's call and the reachability verdict finishes the description;
// the two raced, and one run in three went without the event.
TEST_F(CameraLab, CameraFoundByAddressWithoutDiscoveryIsAnnouncedEveryRun)
{
    // In the lab before the library starts, so in each run the camera is already there to answer
    // the query by address.
    added.push_back(lab.addCamera("cam1"));
    const uint32_t id = IdOf(added[0]);
    for (int run = 1; run <= 15; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        // A fresh log per run, so the count of 1 awaited below cannot be met by an event from an
        // earlier run.
        LinkLog log;
        ASSERT_EQ(TcInitializeNoDiscovery(), TcErrNone);
        ASSERT_EQ(TcLinkCallbackRegister(&LinkLog::Callback, TcLinkAdd, &log), TcErrNone);
        sTcCameraInfo info{};
        EXPECT_EQ(TcCameraInfoByAddr(AddressOf(added[0].ip), &info, nullptr), TcErrNone);
        EXPECT_EQ(info.UniqueId, id);
        // Kept in a variable and asserted after the clean-up: a fatal assertion here would leave
        // the callback registered with a log that no longer exists.
        bool announced = log.WaitFor(TcLinkAdd, id, 1, 5s);
        // The log goes at the end of the run; registrations outlive the library.
        EXPECT_EQ(TcLinkCallbackUnRegister(&LinkLog::Callback, TcLinkAdd), TcErrNone);
        TcUnInitialize();
        ASSERT_TRUE(announced);
    }
}

TEST_F(CameraLab, LostCameraRefusesSettersUntilItIsBack)
{
    Initialise(1);
    uint32_t id = IdOf(added[0]);
    hTcCamera camera = nullptr;
    ASSERT_EQ(TcCameraOpen(id, TcAccessMaster, &camera), TcErrNone);
    EXPECT_EQ(TcAttrUint32Set(camera, "ExposureValue", 100), TcErrNone);
    lab.control("cam1", "unplug");
    ASSERT_TRUE(links.WaitFor(TcLinkRemove, id, 1, 10s));
    // The handle survives the loss of the camera, but setters report that it is unplugged.
    EXPECT_EQ(TcAttrUint32Set(camera, "ExposureValue", 100), TcErrUnplugged);
    EXPECT_EQ(TcAttrExists(camera, "Anything"), TcErrNone); // every name, while lost
    lab.control("cam1", "replug");
    ASSERT_TRUE(links.WaitFor(TcLinkAdd, id, 2, 10s));
    // The add event may come before the open handle is usable again, so the setter is retried for
    // up to 5 seconds while it still reports "unplugged".
    auto until = Clock::now() + 5s;
    while (TcAttrUint32Set(camera, "ExposureValue", 100) == TcErrUnplugged && Clock::now() < until)
        std::this_thread::sleep_for(50ms);
    // Writes a different value from the one used before the loss, and this call has to succeed
    // whatever ended the loop.
    EXPECT_EQ(TcAttrUint32Set(camera, "ExposureValue", 200), TcErrNone);
    EXPECT_EQ(TcCameraClose(camera), TcErrNone);
}

TEST_F(CameraLab, ForeignSubnetCameraIsUnreachableButItsIpSettingsWork)
{
    // Starts with no cameras, so the one added next is the sole entry in either list.
    Initialise(0);
    SimCamera foreign = lab.addCamera("far", "mono", "10.77.0.50/24");
    uint32_t id = IdOf(foreign);
    sTcCameraInfo list[4];
    uint32_t total = 0;
    auto until = Clock::now() + 6s;
    // The list is polled because Initialise registers no event for unreachable cameras. The call
    // fills both the entries and the total checked below.
    while (TcCameraListUnreachable(list, 4, &total) == 0 && Clock::now() < until)
        std::this_thread::sleep_for(100ms);
    ASSERT_EQ(total, 1u);
    EXPECT_EQ(list[0].UniqueId, id);
    // Compare the 6 expected at the end of the test, once the camera is reachable.
    EXPECT_EQ(list[0].PermittedAccess, 2u);
    EXPECT_EQ(std::string(list[0].SerialString).rfind("02-1360A-", 0), 0u); // from its announcement
    // An unreachable camera must not turn up in the ordinary list as well.
    EXPECT_EQ(TcCameraList(list, 4, &total), 0u);
    EXPECT_EQ(total, 0u);

    sTcIpSettings settings{};
    ASSERT_EQ(TcCameraIpSettingsGet(id, &settings), TcErrNone);
    EXPECT_EQ(settings.CurrentAddress, AddressOf("10.77.0.50"));
    // Bring it onto the host's subnet.
    settings.Mode = 1;
    // Current and stored values are set alike.
    settings.CurrentAddress = settings.StoredAddress = AddressOf("192.168.77.60");
    settings.CurrentSubnet = settings.StoredSubnet = AddressOf("255.255.255.0");
    settings.CurrentGateway = settings.StoredGateway = 0;
    ASSERT_EQ(TcCameraIpSettingsChange(id, &settings), TcErrNone);
    // The change takes effect some time after the call returns, so the ordinary list is polled
    // until the camera moves into it.
    until = Clock::now() + 8s;
    while (TcCameraList(list, 4, &total) == 0 && Clock::now() < until)
        std::this_thread::sleep_for(100ms);
    ASSERT_EQ(total, 1u);
    EXPECT_EQ(list[0].UniqueId, id);
    EXPECT_EQ(list[0].PermittedAccess, 6u);
}

namespace {

// Counts a folder's entries except those starting with a dot; a folder that cannot be opened
// counts as 0. For /proc/self/fd the descriptor opened here is included each time, so it cancels
// out when two counts are compared.
size_t CountEntries(const char* folder)
{
    size_t count = 0;
    if (DIR* dir = opendir(folder)) {
        while (dirent* entry = readdir(dir))
            count += entry->d_name[0] != '.';
        closedir(dir);
    }
    return count;
}

} // namespace

TEST_F(CameraLab, UnInitialiseLeavesNoThreadOrSocketBehind)
{
    added.push_back(lab.addCamera("cam1"));
    // Taken with the lab and its camera already set up but before the library starts, so a later
    // difference belongs to the library.
    size_t threads = CountEntries("/proc/self/task");
    size_t descriptors = CountEntries("/proc/self/fd");
    ASSERT_EQ(TcInitialize(), TcErrNone);
    ASSERT_TRUE(WaitForCount(1, 5s));
    hTcCamera camera = nullptr;
    ASSERT_EQ(TcCameraOpen(IdOf(added[0]), TcAccessMaster, &camera), TcErrNone);
    // Shows that the count does notice the library's threads; without this the equality below
    // could hold for no reason.
    EXPECT_GT(CountEntries("/proc/self/task"), threads);
    TcUnInitialize(); // closes the camera that is still open
    EXPECT_EQ(CountEntries("/proc/self/task"), threads);
    EXPECT_EQ(CountEntries("/proc/self/fd"), descriptors);
    // The simulated camera reports no controller, so shutting down also released the control that
    // the open handle held.
    EXPECT_NE(lab.control("cam1", "status").find("controller=0.0.0.0:0"), std::string::npos);
}

TEST_F(CameraLab, ManyThreadsListOpenReadAndCloseWithoutDeadlock)
{
    Initialise(2);
    std::atomic<bool> stop{false};
    std::atomic<int> opened{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < 10; ++t) {
        // t is captured by value because the loop goes on changing it while the threads run.
        workers.emplace_back([&, t] {
            // Even numbers take the first camera and odd ones the second, five threads on each.
            uint32_t id = IdOf(added[static_cast<size_t>(t % 2)]);
            while (!stop) {
                sTcCameraInfo list[4];
                TcCameraList(list, 4, nullptr);
                sTcCameraInfo info{};
                TcCameraInfo(id, &info);
                hTcCamera camera = nullptr;
                // Threads 0, 3, 6 and 9 open as monitor and the other six as master, three per
                // camera. Masters get in each other's way, so a refused open is expected and
                // simply tried again.
                if (TcCameraOpen(id, t % 3 == 0 ? TcAccessMonitor : TcAccessMaster, &camera) ==
                    TcErrNone) {
                    ++opened;
                    uint32_t address = 0x0A00, value = 0;
                    _Tc_Factory_Test_10(camera, 1, &address, &value, nullptr);
                    TcCameraClose(camera);
                }
            }
        });
    }
    std::this_thread::sleep_for(20s);
    stop = true;
    // A deadlock would show here, as a join that does not return.
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_GT(opened.load(), 0);
    EXPECT_EQ(TcCameraCount(), 2u);
}

namespace {

// A link callback that uses the library from inside its delivery.
struct Reentrant {
    // Atomic because the library's thread writes these while the test's thread polls them.
    std::atomic<uint32_t> countSeen{0};
    std::atomic<bool> unregistered{false};

    static void Callback(void* context, eTcInterface, eTcLinkEvent, uint32_t)
    {
        auto* self = static_cast<Reentrant*>(context);
        // Stored before unregistered, so a test that sees that flag set also sees this count.
        self->countSeen = TcCameraCount();
        self->unregistered = TcLinkCallbackUnRegister(&Reentrant::Callback, TcLinkAdd) == TcErrNone;
    }
};

} // namespace

TEST_F(CameraLab, LinkCallbackMayCallTheLibraryAndUnregisterItself)
{
    Reentrant reentrant;
    ASSERT_EQ(TcInitialize(), TcErrNone);
    ASSERT_EQ(TcLinkCallbackRegister(&Reentrant::Callback, TcLinkAdd, &reentrant), TcErrNone);
    // Added after the registration, so its arrival is what triggers the callback.
    added.push_back(lab.addCamera("cam1"));
    auto until = Clock::now() + 5s;
    while (!reentrant.unregistered && Clock::now() < until)
        std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(reentrant.unregistered);
    // The camera is already counted when its own add event is delivered.
    EXPECT_EQ(reentrant.countSeen.load(), 1u);
    // The callback removed itself during delivery, so there is nothing left to unregister.
    EXPECT_EQ(TcLinkCallbackUnRegister(&Reentrant::Callback, TcLinkAdd), TcErrNotFound);
}

namespace {

// Loader-mode devices are described but never listed nor opened.
void ExpectUnlistedLoader(uint32_t id)
{
    sTcCameraInfo list[4];
    // Starts at 99 so that the 0 expected below must have been written by the call.
    uint32_t total = 99;
    TcCameraList(list, 4, &total);
    EXPECT_EQ(total, 0u);
    total = 99;
    TcCameraListUnreachable(list, 4, &total);
    EXPECT_EQ(total, 0u);
    hTcCamera camera = nullptr;
    EXPECT_NE(TcCameraOpen(id, TcAccessMaster, &camera), TcErrNone);
    EXPECT_EQ(camera, nullptr);
}

} // namespace

TEST_F(CameraLab, LoaderModeDeviceIsAnnouncedButNeverListed)
{
    SimCamera loader = StartWithALoader();
    // Failures inside the helper do not end the test by themselves, so it stops here if the loader
    // was not announced.
    ASSERT_FALSE(HasFailure());
    uint32_t id = IdOf(loader);
    // It keeps announcing itself every second.
    std::this_thread::sleep_for(2500ms);
    // Compares the device's whole event list: one loader event despite the repeated announcements,
    // and no add event.
    EXPECT_EQ(links.Of(id), std::vector<eTcLinkEvent>{TcLinkLoader});
    ExpectUnlistedLoader(id);
    sTcCameraInfo info{};
    ASSERT_EQ(TcCameraInfo(id, &info), TcErrNone);
    EXPECT_EQ(info.UniqueId, id);
    EXPECT_EQ(info.PartNumber, 1360u);
    EXPECT_EQ(info.PartVersion, uint32_t{'A'});
    char serial[32];
    // The last five digits are the low 16 bits of the id: 7 gives "02-1360A-00007".
    std::snprintf(serial, sizeof serial, "02-1360A-%05u", id & 0xFFFF); // netlab: serial = index
    EXPECT_STREQ(info.SerialString, serial);
    EXPECT_EQ(info.InterfaceType, TcInterfaceEthernet);
    // Compares the whole field, so each byte of a loader's name has to be zero, not just the
    // first.
    EXPECT_EQ(std::string(info.DisplayName, sizeof info.DisplayName),
              std::string(sizeof info.DisplayName, '\0'));
}

TEST_F(CameraLab, LoaderBackInItsFirmwareIsListedAndOpens)
{
    ASSERT_EQ(TcInitialize(), TcErrNone);
    ASSERT_EQ(TcLinkCallbackRegister(&LinkLog::Callback, TcLinkLoader, &links), TcErrNone);
    ASSERT_EQ(TcLinkCallbackRegister(&LinkLog::Callback, TcLinkAdd, &links), TcErrNone);
    // One way for a device to reach its loader and leave it again.
    struct Case {
        const char* name;
        bool cameraFirst; // described as a camera before it went to its loader
        bool lostFirst;   // its loader channel gave it up before it came back
    };
    // The library stays up across the cases, and each uses a device of its own, so event counts by
    // id start at zero.
    for (const Case& c :
         {Case{"boot1", false, false}, Case{"boot2", false, true}, Case{"boot3", true, false}}) {
        SimCamera loader = lab.addCamera(c.name, c.cameraFirst ? "mono" : "loader");
        uint32_t id = IdOf(loader);
        if (c.cameraFirst) {
            ASSERT_TRUE(links.WaitFor(TcLinkAdd, id, 1, 8s)) << c.name;
            lab.stopCamera(c.name);
            lab.startCamera(c.name, "loader");
        }
        ASSERT_TRUE(links.WaitFor(TcLinkLoader, id, 1, 8s)) << c.name;
        lab.stopCamera(c.name);
        sTcCameraInfo info{};
        auto until = Clock::now() + 10s;
        // Waits until the library no longer knows the device. In the other cases the first
        // condition is false and the firmware starts without delay.
        while (c.lostFirst && TcCameraInfo(id, &info) == TcErrNone && Clock::now() < until)
            std::this_thread::sleep_for(50ms);
        if (c.lostFirst) {
            EXPECT_EQ(TcCameraInfo(id, &info), TcErrNotFound) << c.name;
        }
        lab.startCamera(c.name, "mono");
        // Listed again, described by the camera itself.
        auto listedAsCamera = [id] {
            // Four entries are enough for the three devices the cases add. A loader's name is
            // blank, so finding the model name proves that the description comes from the
            // firmware.
            sTcCameraInfo list[4];
            uint32_t listed = TcCameraList(list, 4, nullptr);
            for (uint32_t i = 0; i < listed; ++i)
                if (list[i].UniqueId == id)
                    return std::string(list[i].DisplayName, strnlen(list[i].DisplayName, 16)) ==
                           "TS-1360M";
            return false;
        };
        until = Clock::now() + 15s;
        while (!listedAsCamera() && Clock::now() < until)
            std::this_thread::sleep_for(50ms);
        EXPECT_TRUE(listedAsCamera()) << c.name;
        hTcCamera camera = nullptr;
        ASSERT_EQ(TcCameraOpen(id, TcAccessMaster, &camera), TcErrNone) << c.name;
        EXPECT_EQ(TcCameraClose(camera), TcErrNone) << c.name;
        // Exactly one loader event per device, even after the stop and the restart.
        EXPECT_EQ(links.Count(TcLinkLoader, id), 1) << c.name;
    }
}

TEST_F(CameraLab, LoaderAnnouncementOfACameraOpenHereIsIgnored)
{
    Initialise(1);
    // Initialise does not log loader events, so this has to be added before the camera changes
    // over.
    ASSERT_EQ(TcLinkCallbackRegister(&LinkLog::Callback, TcLinkLoader, &links), TcErrNone);
    uint32_t id = IdOf(added[0]);
    hTcCamera camera = nullptr;
    ASSERT_EQ(TcCameraOpen(id, TcAccessMaster, &camera), TcErrNone);
    // The device goes into its loader while the handle from above is still open.
    lab.stopCamera("cam1");
    lab.startCamera("cam1", "loader");
    std::this_thread::sleep_for(3s); // three announcements
    EXPECT_EQ(links.Count(TcLinkLoader, id), 0);
    // Closing ends the session that held the announcements back.
    EXPECT_EQ(TcCameraClose(camera), TcErrNone);
    // Without the session the next announcement counts.
    EXPECT_TRUE(links.WaitFor(TcLinkLoader, id, 1, 8s));
}

// Its loader answers register reads like the camera it will be again: an
// open by address must not take that for the camera, nor leave anything
// behind that hides the camera once it is back in its firmware.
TEST_F(CameraLab, LoaderModeDeviceIsNotOpenedByAddressEither)
{
    SimCamera loader = StartWithALoader();
    ASSERT_FALSE(HasFailure());
    uint32_t id = IdOf(loader);
    for (eTcAccess access : {TcAccessMaster, TcAccessMonitor}) {
        // A made-up handle that is never used, just compared: it shows that an open which finds no
        // camera leaves the caller's variable alone. A denied open, by contrast, sets it to null.
        auto* untouched = reinterpret_cast<hTcCamera>(0x5A5A);
        hTcCamera camera = untouched;
        EXPECT_EQ(TcCameraOpenByAddr(AddressOf(loader.ip), access, &camera), TcErrNotFound);
        EXPECT_EQ(camera, untouched);
        EXPECT_EQ(TcCameraOpen(id, access, &camera), TcErrNotFound);
        EXPECT_EQ(camera, untouched);
    }
    sTcCameraInfo info{};
    ASSERT_EQ(TcCameraInfoByAddr(AddressOf(loader.ip), &info, nullptr), TcErrNone);
    EXPECT_EQ(info.UniqueId, id);
    EXPECT_EQ(info.DisplayName[0], '\0'); // described as the loader it is

    lab.stopCamera("boot");
    lab.startCamera("boot", "mono");
    // The first add event for this id, as a loader does not raise one.
    ASSERT_TRUE(links.WaitFor(TcLinkAdd, id, 1, 10s));
    hTcCamera camera = nullptr;
    ASSERT_EQ(TcCameraOpenByAddr(AddressOf(loader.ip), TcAccessMaster, &camera), TcErrNone);
    EXPECT_EQ(TcCameraClose(camera), TcErrNone);
    // Neither the opens nor the query by address may have raised a second loader event.
    EXPECT_EQ(links.Count(TcLinkLoader, id), 1);
}

// The loader announces itself every second for as long as it waits, and an
// application may look for it by address as often: it hears of it once.
TEST_F(CameraLab, LoaderSoughtByAddressRaisesOneLinkEvent)
{
    ASSERT_EQ(TcInitialize(), TcErrNone);
    ASSERT_EQ(TcLinkCallbackRegister(&LinkLog::Callback, TcLinkLoader, &links), TcErrNone);
    SimCamera loader = lab.addCamera("boot", "loader");
    uint32_t id = IdOf(loader);
    ASSERT_TRUE(links.WaitFor(TcLinkLoader, id, 1, 8s));
    // Each probe asks by address and then waits the full 2.5 seconds in vain, so the loop takes
    // about 10 seconds.
    for (int probe = 0; probe < 4; ++probe) {
        sTcCameraInfo info{};
        EXPECT_EQ(TcCameraInfoByAddr(AddressOf(loader.ip), &info, nullptr), TcErrNone);
        // Two announcements: time for a second event, should one be raised.
        EXPECT_FALSE(links.WaitFor(TcLinkLoader, id, probe + 2, 2500ms)) << "probe " << probe;
    }
    // The exact count at the end covers all four probes together.
    EXPECT_EQ(links.Count(TcLinkLoader, id), 1);
}
