// What one register read costs through the library, against a bare UDP
// READREG request and answer to the same simulated camera from a plain
// socket. The difference is the library's own share: the hand-off to the
// controller thread and back, the export frame, the session. Attribute gets
// are measured the same way: one served from the cache, one that reads its
// register. Opening a camera with its whole catalogue is measured per
// simulated profile, as a number of bare round trips.
//
// Runs itself inside a private network lab with one simulated camera. Each
// member times every round trip on its own and reports the median, so a
// scheduler hiccup on a busy machine does not move the figure.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "NetLab.h"
#include "RatioRunner.h"
#include "core/Adapters.h"
#include "gige/control/GvcpFormat.h"
#include "gige/control/Session.h"
#include "tessra.h"

namespace {

using Clock = std::chrono::steady_clock;
using tessra::test::NetLab;
using tessra::test::SimCamera;

constexpr int kRoundTrips = 3000;
constexpr int kOpens = 10;
constexpr int kSlowOpens = 3;
constexpr int kSlowAnswerMs = 50;
// Each has its own camera in the lab; the first is the one read above.
constexpr const char* kProfiles[] = {"mono", "bayer", "trigger-features", "single-trigger",
                                     "legacy"};
constexpr int kWarmUp = 200;
constexpr uint32_t kRegister = gvcp::reg::kControlPrivilege;

SimCamera camera;
std::vector<SimCamera> profileCameras;

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "register_round_trip_bench: %s\n", what);
    std::exit(1);
}

gvcp::Mac MacOf(const SimCamera& simulated)
{
    unsigned b[6] = {};
    std::sscanf(simulated.mac.c_str(), "%x:%x:%x:%x:%x:%x", &b[0], &b[1], &b[2], &b[3], &b[4],
                &b[5]);
    return gvcp::Mac{static_cast<uint16_t>(b[0] << 8 | b[1]),
                     uint32_t{b[2]} << 24 | b[3] << 16 | b[4] << 8 | b[5]};
}

// Warms up, then times each round trip; the median goes to the ratio runner.
template <class RoundTrip>
void MeasureRoundTrips(benchmark::State& state, RoundTrip&& roundTrip)
{
    for (int i = 0; i < kWarmUp; ++i)
        if (!roundTrip()) {
            state.SkipWithError("a warm-up round trip failed");
            return;
        }
    std::vector<double> samples;
    samples.reserve(kRoundTrips);
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        if (!roundTrip()) {
            state.SkipWithError("a round trip failed");
            return;
        }
        samples.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    std::nth_element(samples.begin(), samples.begin() + samples.size() / 2, samples.end());
    state.counters["median_us"] = samples[samples.size() / 2];
}

// ---- Baseline: a plain blocking socket --------------------------------

void Baseline(benchmark::State& state)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in device{};
    device.sin_family = AF_INET;
    device.sin_port = htons(gvcp::kPort);
    device.sin_addr.s_addr = inet_addr(camera.ip.c_str());
    // A datagram lost for good fails the run instead of hanging it.
    timeval limit{1, 0};
    if (fd < 0 || ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&device), sizeof device) != 0)
        Fail("cannot open a socket towards the camera");
    uint16_t requestId = 1;
    MeasureRoundTrips(state, [&] {
        uint8_t request[gvcp::kBufferSize];
        const uint32_t address = kRegister;
        const uint32_t size = gvcp::BuildReadRegisters(
            request, sizeof request, gvcp::kFlagAckRequired, requestId, &address, 1);
        if (::send(fd, request, size, 0) != static_cast<ssize_t>(size))
            return false;
        uint8_t answer[gvcp::kBufferSize];
        gvcp::AckHeader header;
        do {
            const ssize_t got = ::recv(fd, answer, sizeof answer, 0);
            if (got <= 0 || !gvcp::ParseAckHeader(answer, static_cast<uint32_t>(got), header))
                return false;
        } while (header.ackId != requestId);
        requestId = gvcp::NextRequestId(requestId);
        uint32_t value = 0;
        return header.status == gvcp::kStatusSuccess &&
               gvcp::ParseReadRegisters(answer + gvcp::kHeaderSize, header.length, &value, 1) == 1;
    });
    ::close(fd);
}

// ---- Through the public exports ---------------------------------------

hTcCamera exported = nullptr;

void InitializeAndFindTheCamera()
{
    if (TcInitialize() != TcErrNone)
        Fail("TcInitialize failed");
    const Clock::time_point until = Clock::now() + std::chrono::seconds(10);
    while (TcCameraCount() == 0) {
        if (Clock::now() > until)
            Fail("the camera was not found");
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void OpenExported(const benchmark::State&)
{
    InitializeAndFindTheCamera();
    if (TcCameraOpen(gvcp::UniqueIdOf(MacOf(camera)), TcAccessMaster, &exported) != TcErrNone)
        Fail("the camera did not open as master");
}

void CloseExported(const benchmark::State&)
{
    TcCameraClose(exported);
    exported = nullptr;
    TcUnInitialize();
}

void ThroughExport(benchmark::State& state)
{
    MeasureRoundTrips(state, [] {
        const uint32_t address = kRegister;
        uint32_t value = 0;
        uint32_t done = 0;
        return _Tc_Factory_Test_10(exported, 1, &address, &value, &done) == TcErrNone && done == 1;
    });
}

// A monitor's attributes never answer from a cache: each get of a value
// that has not changed is one register round trip, its dependents untold.
void OpenMonitor(const benchmark::State&)
{
    InitializeAndFindTheCamera();
    if (TcCameraOpen(gvcp::UniqueIdOf(MacOf(camera)), TcAccessMonitor, &exported) != TcErrNone)
        Fail("the camera did not open as monitor");
}

void AttributeGetUncached(benchmark::State& state, const char* name, bool isFloat)
{
    MeasureRoundTrips(state, [name, isFloat] {
        uint32_t value = 0;
        float number = 0;
        return (isFloat ? TcAttrFloat32Get(exported, name, &number)
                        : TcAttrUint32Get(exported, name, &value)) == TcErrNone;
    });
}

// A cached setting: after the first read, no traffic at all.
void AttributeGetCached(benchmark::State& state)
{
    MeasureRoundTrips(state, [] {
        uint32_t value = 0;
        return TcAttrUint32Get(exported, "AcquisitionFrameCount", &value) == TcErrNone;
    });
}

// ---- Opening a camera with its catalogue -------------------------------

NetLab* labInUse = nullptr;

// GVCP commands the camera has received since it started.
uint64_t CommandsAt(const SimCamera& simulated)
{
    const std::optional<uint64_t> commands = labInUse->statusCount(simulated.name, "commands");
    if (!commands)
        Fail("the camera does not count its commands");
    return *commands;
}

void OpenWithCatalogue(benchmark::State& state, size_t profile)
{
    if (TcInitialize() != TcErrNone)
        Fail("TcInitialize failed");
    const SimCamera& target = profileCameras[profile];
    const uint32_t id = gvcp::UniqueIdOf(MacOf(target));
    sTcCameraInfo info{};
    const Clock::time_point until = Clock::now() + std::chrono::seconds(10);
    while (TcCameraInfo(id, &info) != TcErrNone) {
        if (Clock::now() > until)
            Fail("a profile's camera was not found");
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::vector<double> samples;
    uint64_t commands = 0;
    for (auto _ : state) {
        hTcCamera opened = nullptr;
        const uint64_t before = CommandsAt(target);
        const Clock::time_point start = Clock::now();
        if (TcCameraOpen(id, TcAccessMaster, &opened) != TcErrNone) {
            state.SkipWithError("the camera did not open");
            break;
        }
        samples.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        state.PauseTiming();
        TcCameraClose(opened);
        commands = CommandsAt(target) - before;
        state.ResumeTiming();
    }
    TcUnInitialize();
    // Counted at the camera: the open and the close, GVCP commands.
    state.counters["commands"] = static_cast<double>(commands);
    if (samples.empty())
        return;
    std::nth_element(samples.begin(), samples.begin() + samples.size() / 2, samples.end());
    state.counters["median_us"] = samples[samples.size() / 2];
}

// ---- Through a control session, without the export frame --------------

std::unique_ptr<cTcGigESession> session;

cTcGigESession::Target TargetOf(const SimCamera& simulated)
{
    cTcGigESession::Target target;
    target.device = MacOf(simulated);
    target.address = ntohl(inet_addr(simulated.ip.c_str()));
    cTcAdapterList adapters;
    if (adapters.Read().Failed())
        Fail("cannot list the adapters");
    const uint32_t host = ntohl(inet_addr(NetLab::hostAddress()));
    for (const sTcAdapter& adapter : adapters.Adapters()) {
        if (adapter.address != host)
            continue;
        std::copy(adapter.mac, adapter.mac + kTcMacSize, target.adapterMac);
        target.adapterAddress = adapter.address;
        target.adapterIndex = adapter.index;
    }
    return target;
}

void OpenSession(const benchmark::State&)
{
    session = std::make_unique<cTcGigESession>(TargetOf(camera), nullptr);
    if (session->Status().Failed() || session->Open(cTcGigESession::Master).Failed())
        Fail("the session did not open as master");
}

void CloseSession(const benchmark::State&)
{
    session->Close().Ignore();
    session.reset();
}

void ThroughSession(benchmark::State& state)
{
    MeasureRoundTrips(state, [] {
        uint32_t value = 0;
        return session->ReadRegister(kRegister, value).Ok();
    });
}

} // namespace

BENCHMARK(Baseline)->Name("RegisterRead/Baseline")->Iterations(kRoundTrips);
BENCHMARK(ThroughExport)
    ->Name("RegisterRead/ThroughExport")
    ->Iterations(kRoundTrips)
    ->Setup(OpenExported)
    ->Teardown(CloseExported);
BENCHMARK_CAPTURE(AttributeGetUncached, Width, "Width", false)
    ->Name("RegisterRead/AttributeGetUncached/Width")
    ->Iterations(kRoundTrips)
    ->Setup(OpenMonitor)
    ->Teardown(CloseExported);
BENCHMARK_CAPTURE(AttributeGetUncached, ExposureValue, "ExposureValue", false)
    ->Name("RegisterRead/AttributeGetUncached/ExposureValue")
    ->Iterations(kRoundTrips)
    ->Setup(OpenMonitor)
    ->Teardown(CloseExported);
BENCHMARK_CAPTURE(AttributeGetUncached, TotalBytesPerFrame, "TotalBytesPerFrame", false)
    ->Name("RegisterRead/AttributeGetUncached/TotalBytesPerFrame")
    ->Iterations(kRoundTrips)
    ->Setup(OpenMonitor)
    ->Teardown(CloseExported);
BENCHMARK(AttributeGetCached)
    ->Name("RegisterRead/AttributeGetCached")
    ->Iterations(kRoundTrips)
    ->Setup(OpenExported)
    ->Teardown(CloseExported);
BENCHMARK(Baseline)->Name("CameraOpen/Baseline")->Iterations(kRoundTrips);
BENCHMARK(ThroughSession)
    ->Name("RegisterRead/ThroughSession")
    ->Iterations(kRoundTrips)
    ->Setup(OpenSession)
    ->Teardown(CloseSession);

int main(int argc, char** argv)
{
    const int status = NetLab::runInside(argc, argv);
    if (status >= 0)
        return status;
    NetLab lab; // removes the camera at the end
    labInUse = &lab;
    for (const char* profile : kProfiles) {
        profileCameras.push_back(lab.addCamera(std::string("cam-") + profile, profile));
        benchmark::RegisterBenchmark((std::string("CameraOpen/") + profile).c_str(),
                                     OpenWithCatalogue, profileCameras.size() - 1)
            ->Iterations(kOpens);
    }
    // The same with answers 50 ms late: what an open costs a user whose
    // camera is slow to answer is its command count times the delay.
    for (const char* profile : kProfiles) {
        profileCameras.push_back(lab.addCamera(std::string("slow-") + profile, profile, {},
                                               {"delay " + std::to_string(kSlowAnswerMs)}));
        benchmark::RegisterBenchmark(
            (std::string("CameraOpen/") + profile + "/delay" + std::to_string(kSlowAnswerMs))
                .c_str(),
            OpenWithCatalogue, profileCameras.size() - 1)
            ->Iterations(kSlowOpens);
    }
    camera = profileCameras.front();
    return TcRunRatioBenchmarks(argc, argv);
}
