// Control sessions against simulated cameras in a network lab.
#include "StatusTesting.h"
#include "gige/control/Session.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "NetLab.h"
#include "PacketCapture.h"
#include "core/Adapters.h"

using namespace std::chrono_literals;
using tessra::test::NetLab;
using tessra::test::SimCamera;

namespace {

// Serves as the observer of the sessions; the counter is atomic so that a test may read it while a
// session reports.
struct LossCounter : pTcGigESessionObserver {
    std::atomic<int> losses{0};
    void OnSessionLost(cTcGigESession&) override { ++losses; }
};

// Turns "02:54:43:00:00:07" into high 0x0254 and low 0x43000007. Octets that sscanf does not find
// stay 0.
gvcp::Mac ParseMac(const std::string& text)
{
    unsigned b[6] = {};
    std::sscanf(text.c_str(), "%x:%x:%x:%x:%x:%x", &b[0], &b[1], &b[2], &b[3], &b[4], &b[5]);
    return gvcp::Mac{uint16_t(b[0] << 8 | b[1]),
                     uint32_t(b[2]) << 24 | b[3] << 16 | b[4] << 8 | b[5]};
}

// Describes the camera and the host adapter it is reached through. Addresses from inet_addr are in
// network order and are turned to host order, which the target and the adapter list use.
cTcGigESession::Target TargetOf(const SimCamera& camera)
{
    cTcGigESession::Target target;
    target.device = ParseMac(camera.mac);
    target.address = ntohl(inet_addr(camera.ip.c_str()));
    cTcAdapterList adapters;
    EXPECT_EQ(adapters.Read(), 0u);
    uint32_t host = ntohl(inet_addr(NetLab::hostAddress()));
    for (const sTcAdapter& adapter : adapters.Adapters()) {
        // The adapter is found by the lab's host address; without a match the target's adapter
        // fields keep their defaults.
        if (adapter.address == host) {
            std::copy(adapter.mac, adapter.mac + kTcMacSize, target.adapterMac);
            target.adapterAddress = adapter.address;
            target.adapterIndex = adapter.index;
        }
    }
    return target;
}

// The camera as built, and one whose firmware serves only the first
// register of a READREG or WRITEREG (the session then sends one per command).
struct CameraKind {
    // Becomes part of the test names, so it may hold only letters, digits and underscores.
    const char* name;
    std::vector<std::string> faults;
};

class SessionLab : public ::testing::TestWithParam<CameraKind> {
protected:
    // Each test gets a lab and a camera of its own, so an unplugged camera or a changed register
    // does not reach the next test.
    void SetUp() override { camera = lab.addCamera("cam", "mono", {}, GetParam().faults); }

    std::unique_ptr<cTcGigESession> NewSession()
    {
        // The session reports to the fixture's counter, which outlives the sessions the tests hold
        // locally.
        auto session = std::make_unique<cTcGigESession>(TargetOf(camera), &transport);
        EXPECT_EQ(session->Status(), 0u);
        return session;
    }

    // The simulator's view of who holds control ("0.0.0.0:0" for nobody).
    std::string Controller()
    {
        std::string status = lab.control("cam", "status");
        auto at = status.find("controller=");
        // Cuts out the text between "controller=", 11 characters long, and the next space. If the
        // field is the last one, find gives npos and the length is large enough to take the rest.
        return status.substr(at + 11, status.find(' ', at) - at - 11);
    }

    NetLab lab;
    SimCamera camera;
    LossCounter transport;
};

} // namespace

// Follows a master through opening, a long idle time and closing, with the simulator's own view of
// the controller as the witness.
TEST_P(SessionLab, MasterKeepsControlWhileIdleAndGivesItBackOnClose)
{
    auto master = NewSession();
    ASSERT_EQ(master->Open(cTcGigESession::Master), 0u);
    EXPECT_TRUE(master->IsMaster());
    uint32_t timeout = 0;
    EXPECT_EQ(master->ReadRegister(gvcp::reg::kHeartbeatTimeout, timeout), 0u);
    EXPECT_EQ(timeout, 6000u); // the old default of 3000 is raised
    EXPECT_EQ(master->Controller().HeartbeatInterval(), 3500u);
    EXPECT_EQ(master->TickFrequency() != 0, true);
    std::string holder = Controller();
    // Searching backwards from position 0 tests for a prefix: the holder must be the host's
    // address, with any port.
    EXPECT_EQ(holder.rfind(std::string(NetLab::hostAddress()) + ":", 0), 0u) << holder;

    // Thirty seconds is five times the timeout of 6000 ms, so control would have lapsed without
    // the heartbeat.
    std::this_thread::sleep_for(30s); // only the heartbeat talks meanwhile
    EXPECT_EQ(Controller(), holder);
    // A write succeeds only with control, so this confirms from the session's side what the
    // simulator reports.
    EXPECT_EQ(master->WriteRegister(gvcp::reg::kHeartbeatTimeout, 6000), 0u);
    EXPECT_EQ(transport.losses.load(), 0);

    EXPECT_EQ(master->Close(), 0u);
    EXPECT_EQ(Controller(), "0.0.0.0:0");
    EXPECT_EQ(master->Close(), tTcStatus::NotOpen);
}

// Another party holds control first. The master attempt must fail without disturbing it, and the
// same session object must still be able to open as a monitor.
TEST_P(SessionLab, ForeignControlRefusesMasterButAllowsMonitor)
{
    ASSERT_EQ(lab.control("cam", "take-control").rfind("ok", 0), 0u);
    std::string foreign = Controller();
    auto session = NewSession();
    EXPECT_EQ(session->Open(cTcGigESession::Master), TcErrAccessDenied);
    EXPECT_FALSE(session->IsOpen());
    EXPECT_EQ(Controller(), foreign);

    ASSERT_EQ(session->Open(cTcGigESession::Monitor), 0u);
    uint32_t value = 0;
    EXPECT_EQ(session->ReadRegister(gvcp::reg::kControlPrivilege, value), 0u);
    // The privilege register shows the foreign control as 2, the value for which PermittedAccessOf
    // allows monitoring only.
    EXPECT_EQ(value, 2u);
    uint32_t timeout = 0;
    EXPECT_EQ(session->ReadRegister(gvcp::reg::kHeartbeatTimeout, timeout), 0u);
    EXPECT_EQ(timeout, 3000u); // a monitor rewrites nothing
    EXPECT_EQ(session->WriteRegister(gvcp::reg::kHeartbeatTimeout, 5000), TcErrForbidden);
    EXPECT_EQ(Controller(), foreign);
    EXPECT_EQ(session->Close(), 0u);
}

TEST_P(SessionLab, ControlLapsesAfterASessionDestroyedWithoutClose)
{
    auto master = NewSession();
    ASSERT_EQ(master->Open(cTcGigESession::Master), 0u);
    master.reset(); // no close: the heartbeat simply stops
    // Destruction does not give control back, so the camera still names a controller right
    // afterwards.
    EXPECT_NE(Controller(), "0.0.0.0:0");
    // Leaves well over the 6000 ms timeout for the camera to drop the silent master, asking it
    // every 250 ms.
    auto lapsed = std::chrono::steady_clock::now() + 15s;
    while (Controller() != "0.0.0.0:0" && std::chrono::steady_clock::now() < lapsed)
        std::this_thread::sleep_for(250ms);
    EXPECT_EQ(Controller(), "0.0.0.0:0");
    auto next = NewSession();
    EXPECT_EQ(next->Open(cTcGigESession::Master), 0u);
}

// The first failed read is retried, reports the loss and marks the camera as absent. A second read
// fails the same way but must not count another loss.
TEST_P(SessionLab, UnpluggedCameraFailsAReadWithUnpluggedAndIsLostOnce)
{
    auto session = NewSession();
    ASSERT_EQ(session->Open(cTcGigESession::Master), 0u);
    lab.control("cam", "unplug");
    uint32_t value = 0;
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(session->ReadRegister(gvcp::reg::kControlPrivilege, value), TcErrUnplugged);
    EXPECT_GE(std::chrono::steady_clock::now() - started, 900ms); // retried first
    EXPECT_EQ(transport.losses.load(), 1);
    EXPECT_FALSE(session->IsPresent());
    EXPECT_EQ(session->ReadRegister(gvcp::reg::kControlPrivilege, value), TcErrUnplugged);
    EXPECT_EQ(transport.losses.load(), 1);
    lab.control("cam", "replug");
}

// Covers the reads a monitor may do: a long list of registers, a block of memory and the IP
// settings.
TEST_P(SessionLab, ReadsRegistersInListsAndTheIpSettings)
{
    auto session = NewSession();
    ASSERT_EQ(session->Open(cTcGigESession::Monitor), 0u);
    // 200 reads need two commands.
    std::vector<uint32_t> cells(200, 0xFFFFFFFF);
    std::vector<cTcGigESession::ListEntry> list;
    // The first member tells the session to skip the entry. Only entry 7 is skipped, and it must
    // keep the 0xFFFFFFFF it was filled with.
    for (size_t i = 0; i < cells.size(); ++i)
        list.push_back({i == 7, gvcp::reg::kCurrentIp, &cells[i]});
    ASSERT_EQ(session->ReadRegisterList(list), 0u);
    uint32_t ip = ntohl(inet_addr(camera.ip.c_str()));
    // The first and last entries are checked so that a list split over several commands is seen to
    // fill its cells from end to end.
    EXPECT_EQ(cells[0], ip);
    EXPECT_EQ(cells[199], ip);
    EXPECT_EQ(cells[7], 0xFFFFFFFFu); // skipped
    std::vector<cTcGigESession::ListEntry> empty;
    EXPECT_EQ(session->ReadRegisterList(empty), tTcStatus::NothingAsked);

    uint8_t memory[533];
    EXPECT_EQ(session->ReadMemory(gvcp::reg::kMakerInfo, memory, 533), tTcStatus::Length);
    EXPECT_EQ(session->ReadMemory(gvcp::reg::kMakerInfo, memory, 256), 0u);

    sTcIpSettings settings{};
    ASSERT_EQ(session->IpSettingsGet(settings), 0u);
    EXPECT_EQ(settings.CurrentAddress, inet_addr(camera.ip.c_str())); // network order, as is
    EXPECT_NE(settings.SupportedModes, 0u);
}

// The results must be the same whether the camera takes several registers per command or only one;
// the capability bit must tell which it is.
TEST_P(SessionLab, WritesAndReadsSeveralRegistersInOneCall)
{
    auto master = NewSession();
    ASSERT_EQ(master->Open(cTcGigESession::Master), 0u);
    bool concatenates = GetParam().faults.empty();
    EXPECT_EQ((master->Capability() & gvcp::kCapabilityConcatenation) != 0, concatenates);
    // Only the first two are written. The third, the current address, is just read along, so the
    // read list is longer than the write list.
    const uint32_t addresses[3] = {gvcp::reg::kHeartbeatTimeout, 0x0D08, gvcp::reg::kCurrentIp};
    const uint32_t values[2] = {5000, 40}; // heartbeat timeout, stream packet delay
    uint32_t written = 0;
    EXPECT_EQ(master->WriteRegisters(2, addresses, values, written), 0u);
    EXPECT_EQ(written, 2u);
    uint32_t read[3] = {};
    uint32_t answered = 0;
    EXPECT_EQ(master->ReadRegisters(3, addresses, read, answered), 0u);
    EXPECT_EQ(answered, 3u);
    EXPECT_EQ(read[0], 5000u);
    EXPECT_EQ(read[1], 40u);
    EXPECT_EQ(read[2], ntohl(inet_addr(camera.ip.c_str())));
    EXPECT_EQ(master->Close(), 0u);
}

TEST_P(SessionLab, TsharkDecodesASessionWithoutErrors)
{
    if (!tessra::test::PacketCapture::available())
        GTEST_SKIP() << "tshark is not installed";
    // Capturing starts before the session exists, so that its opening commands are decoded too.
    tessra::test::PacketCapture capture;
    auto master = NewSession();
    ASSERT_EQ(master->Open(cTcGigESession::Master), 0u);
    uint32_t value = 0;
    EXPECT_EQ(master->ReadRegister(gvcp::reg::kStreamPacketSize, value), 0u);
    EXPECT_EQ(master->WriteRegister(gvcp::reg::kHeartbeatTimeout, 3000),
              0u); // heartbeat every 500 ms
    // The write above changes the camera's timeout; this call sets the same value in the session's
    // controller, which times the heartbeat.
    master->Controller().SetHeartbeatTimeout(3000);
    // At one heartbeat every 500 ms this leaves time for two, which with the reads above makes the
    // more than 2 read commands counted below.
    std::this_thread::sleep_for(1200ms);
    EXPECT_EQ(master->Close(), 0u);
    capture.stop();
    EXPECT_EQ(capture.problems(), "");
    EXPECT_GT(capture.count("gvcp.cmd.command == 0x0080"), 2); // reads and heartbeats
    EXPECT_GT(capture.count("gvcp.cmd.command == 0x0082"), 0);
    EXPECT_GT(capture.count("gvcp.ack == 0x0081"), 2);
}

// Runs each test once per camera kind and names the runs after it, as in
// Cameras/SessionLab.TsharkDecodesASessionWithoutErrors/Concatenating.
INSTANTIATE_TEST_SUITE_P(
    Cameras, SessionLab,
    ::testing::Values(CameraKind{"Concatenating", {}},
                      CameraKind{"WithoutConcatenation", {"no-concatenation on"}}),
    [](const ::testing::TestParamInfo<CameraKind>& row) { return std::string(row.param.name); });
