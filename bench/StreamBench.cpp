// What receiving a 1 GbE stream costs through the library: a 1280x1024
// Mono8 stream at 90 frames per second (about 118 MB/s of image data) from a
// simulated camera over the lab's veth, eight frames queued and queued again
// from their callback. Against it, a bare receiver measured in the same run
// on the same stream: recvmmsg and one copy per payload, nothing else.
//
// The library receives through each of its two receivers in turn: the
// collector (a UDP socket) and the packet ring (a packet socket with a
// memory-mapped ring, which needs root or CAP_NET_RAW; the lab runs as
// root). Each member streams for a warm-up, then measures a window (30 s, or
// --seconds=S): frames completed and lost, MB/s, CPU time per packet of the
// receiving threads and of the whole process, the share of one core the
// process used, and heap allocations per packet and per frame counted over
// the window. Members stream with 1% and 2% of the packets lost at the
// camera and report the frames that resends completed and the ids asked for
// per lost packet; members stream with 1% and 10% of the packets swapped
// with their neighbour (nothing lost: every request is one too many); two
// stream from four
// cameras at once, each at a quarter of the line rate, as four cameras
// behind one 1 GbE adapter would. Packets are 1500 bytes, or 9000 when the
// lab runs with --mtu 9000 (scripts/bench-stream runs both).
//
// With --shared-link, in a lab whose segment carries only 300 Mbit/s toward
// the host (netlab --shared-link-mbps 300), only two other members run: three
// cameras whose bursts at 150 Mbit/s each overrun the link, first as set and
// then with the bandwidth plan of `tessra plan --apply` written to them.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "AllocationCounter.h"
#include "BandwidthPlan.h"
#include "BareReceiver.h"
#include "CameraLink.h"
#include "NetLab.h"
#include "RatioRunner.h"
#include "ThreadCpu.h"
#include "tessra.h"

namespace {

using Clock = std::chrono::steady_clock;
using tessra::test::NetLab;
using tessra::test::SimCamera;

constexpr uint32_t kWidth = 1280, kHeight = 1024;
constexpr uint32_t kFrameBytes = kWidth * kHeight; // Mono8
constexpr uint32_t kPeriodUs = 11111;              // 90 frames/s
constexpr uint32_t kLineRate = 125'000'000;        // 1 GbE, bytes per second
constexpr size_t kQueued = 8;
constexpr auto kWarmUp = std::chrono::seconds(3);
constexpr uint32_t kHeaders = 36; // IP, UDP and stream header
constexpr uint32_t kRegStreamPort = 0x0D00, kRegPacketSize = 0x0D04, kRegStreamDestination = 0x0D18,
                   kRegBytesPerSecond = 0x11144, kRegPeriod = 0x13138;

constexpr size_t kFourCameras = 4;

// Three cameras behind a 300 Mbit/s link, as the lab's --shared-link-mbps
// sets it: each needs about 82 Mbit/s on average (7 frames/s) but sends its
// frames at 150 Mbit/s, and the third, metering by its packet delay alone
// (which is 0), as fast as it can; their bursts overrun the link.
struct sSharingCamera {
    const char* profile;
    bool pacedByDelay; // "BandwidthCtrlMode" SCPD: the byte rate does not count
};
constexpr sSharingCamera kSharingCameras[] = {
    {"mono", false},
    {"mono", false},
    {"trigger-features", true},
};
constexpr double kSharedLinkMbps = 300;
constexpr float kSharedFrameRate = 7;
constexpr uint32_t kSharedBurstBytesPerSecond = 18'750'000;
constexpr double kPlanReservePercent = 10; // what `tessra plan` keeps in reserve unless told

double windowSeconds = 30;
uint32_t packetSize = 1500;
NetLab* lab = nullptr;
SimCamera clean, lossy, lossier, swapping, swappier;
std::vector<SimCamera> four, sharing;

// The process's CPU per packet and share of one core of each library
// member, for the closing comparison of the two receivers.
struct sProcessCost {
    double nsPerPacket = 0;
    double corePercent = 0;
};
std::map<std::string, sProcessCost> processCosts;

[[noreturn]] void Fail(const std::string& what, eTcError status)
{
    std::fprintf(stderr, "stream_bench: %s (status %u)\n", what.c_str(), status);
    std::exit(1);
}

uint32_t PacketsPerFrame(uint32_t size)
{
    const uint32_t perPacket = size - kHeaders;
    return (kFrameBytes + perPacket - 1) / perPacket + 2; // with leader and trailer
}

// The camera's own counters: stream packets its faults withheld and packets
// it sent again on request.
std::pair<uint64_t, uint64_t> CameraPacketCounts(const SimCamera& camera)
{
    const std::string status = lab->control(camera.name, "status");
    auto field = [&](const char* name) -> uint64_t {
        const size_t at = status.find(name);
        return at == std::string::npos
                   ? 0
                   : std::strtoull(status.c_str() + at + std::strlen(name), nullptr, 10);
    };
    return {field(" dropped="), field(" resent=")};
}

// A camera opened as master and set up for the measured stream.
class Camera {
public:
    // share: how many cameras split the line rate.
    explicit Camera(const SimCamera& simulated, uint32_t share = 1)
    {
        if (eTcError status =
                TcCameraOpenByAddr(inet_addr(simulated.ip.c_str()), TcAccessMaster, &handle);
            status != TcErrNone)
            Fail("opening " + simulated.ip, status);
        Check("PixelFormat", TcAttrEnumSet(handle, "PixelFormat", "Mono8"));
        Check("Width", TcAttrUint32Set(handle, "Width", kWidth));
        Check("Height", TcAttrUint32Set(handle, "Height", kHeight));
        WriteRegister(kRegBytesPerSecond, kLineRate / share);
        WriteRegister(kRegPeriod, kPeriodUs * share);
    }
    ~Camera() { TcCameraClose(handle); }
    Camera(const Camera&) = delete;
    Camera& operator=(const Camera&) = delete;

    void WriteRegister(uint32_t address, uint32_t value)
    {
        uint32_t done = 0;
        if (eTcError status = _Tc_Factory_Test_11(handle, 1, &address, &value, &done);
            status != TcErrNone)
            Fail("writing register " + std::to_string(address), status);
    }
    // The attribute when the catalogue has it, else the register.
    uint32_t PacketSize()
    {
        uint32_t value = 0, address = kRegPacketSize, done = 0;
        if (TcAttrUint32Get(handle, "PacketSize", &value) == TcErrNone)
            return value;
        Check("reading the packet size", _Tc_Factory_Test_10(handle, 1, &address, &value, &done));
        return value & 0xFFFF;
    }
    void Run(const char* command) { Check(command, TcCommandRun(handle, command)); }
    void Check(const char* what, eTcError status)
    {
        if (status != TcErrNone)
            Fail(what, status);
    }

    hTcCamera handle = nullptr;
};

// What the window measured, as differences of two snapshots.
struct sSnapshot {
    Clock::time_point time;
    uint64_t framesComplete = 0, framesSeen = 0, packets = 0, bytes = 0, allocations = 0;
    int64_t threadNs = 0, processNs = 0;
    uint64_t cameraDropped = 0, cameraResent = 0;
    uint64_t linkDropped = 0; // by the lab's shared link, on the way to the host
    int64_t requested = -1;
};

void Report(benchmark::State& state, const sSnapshot& a, const sSnapshot& b)
{
    const double seconds = std::chrono::duration<double>(b.time - a.time).count();
    const auto packets = static_cast<double>(b.packets - a.packets);
    const auto frames = static_cast<double>(b.framesComplete - a.framesComplete);
    state.counters["frames_done"] = frames;
    state.counters["frames_lost"] = static_cast<double>(b.framesSeen - a.framesSeen) - frames;
    state.counters["MB_per_s"] = static_cast<double>(b.bytes - a.bytes) / seconds / 1e6;
    state.counters["packets"] = packets;
    state.counters["thread_ns_per_pkt"] = static_cast<double>(b.threadNs - a.threadNs) / packets;
    state.counters["process_ns_per_pkt"] = static_cast<double>(b.processNs - a.processNs) / packets;
    state.counters["allocs_per_pkt"] = static_cast<double>(b.allocations - a.allocations) / packets;
    state.counters["allocs_per_frame"] =
        frames > 0 ? static_cast<double>(b.allocations - a.allocations) / frames : 0;
    state.counters["core_pct"] = static_cast<double>(b.processNs - a.processNs) / seconds / 1e7;
    // The figure the ratio runner compares: the process's CPU per packet
    // (user and system), which counts whatever thread does the work.
    state.counters["cost_us"] = static_cast<double>(b.processNs - a.processNs) / packets / 1000;
    if (b.cameraDropped != a.cameraDropped)
        state.counters["camera_dropped"] = static_cast<double>(b.cameraDropped - a.cameraDropped);
    if (b.linkDropped != a.linkDropped)
        state.counters["link_dropped"] = static_cast<double>(b.linkDropped - a.linkDropped);
    // Packets lost on the way, whether the camera's fault or the link dropped them.
    const uint64_t lost = (b.cameraDropped - a.cameraDropped) + (b.linkDropped - a.linkDropped);
    if (lost > 0)
        state.counters["camera_resent"] = static_cast<double>(b.cameraResent - a.cameraResent);
    if (a.requested >= 0 && b.requested >= 0) {
        state.counters["ids_requested"] = static_cast<double>(b.requested - a.requested);
        if (lost > 0)
            state.counters["requests_per_lost"] =
                static_cast<double>(b.requested - a.requested) / static_cast<double>(lost);
    }
    state.SetIterationTime(seconds);
}

// Warms up, then takes a snapshot at each end of the window, counting
// allocations in between. Returns the window's two snapshots.
template <class Take>
std::pair<sSnapshot, sSnapshot> MeasureWindow(benchmark::State& state, Take&& take)
{
    std::this_thread::sleep_for(kWarmUp);
    std::pair<sSnapshot, sSnapshot> window;
    for (auto _ : state) {
        TcCountAllocations(true);
        window.first = take();
        std::this_thread::sleep_for(std::chrono::duration<double>(windowSeconds));
        window.second = take();
        TcCountAllocations(false);
        Report(state, window.first, window.second);
    }
    return window;
}

// ---- Baseline: the bare receiver on the same stream ------------------------

void Baseline(benchmark::State& state)
{
    Camera camera(clean);
    BareReceiver receiver(kFrameBytes, packetSize);
    if (!receiver.Start())
        Fail("the bare receiver's socket", TcErrResources);
    // The library keeps control; the stream goes to the bare socket.
    camera.WriteRegister(kRegPacketSize, packetSize);
    camera.WriteRegister(kRegStreamDestination, ntohl(inet_addr(NetLab::hostAddress())));
    camera.WriteRegister(kRegStreamPort, receiver.Port());
    camera.Run("AcquisitionStart");
    MeasureWindow(state, [&] {
        const BareReceiver::sFigures f = receiver.Read();
        sSnapshot s;
        s.time = Clock::now();
        s.framesComplete = f.framesComplete;
        s.framesSeen = f.framesComplete + f.framesIncomplete;
        s.packets = f.packets;
        s.bytes = f.bytes;
        s.threadNs = f.cpuNs;
        s.processNs = TcProcessCpuNs();
        s.allocations = TcAllocationCount();
        return s;
    });
    camera.Run("AcquisitionStop");
    camera.WriteRegister(kRegStreamPort, 0);
}

// ---- Through the library ---------------------------------------------------

// Eight frames that queue themselves again from their callback.
class Ring {
public:
    explicit Ring(hTcCamera camera, uint32_t frameBytes)
        : camera(camera), frames(kQueued), buffers(kQueued, std::vector<uint8_t>(frameBytes))
    {
        for (size_t i = 0; i < kQueued; ++i) {
            frames[i].ImageBuffer = buffers[i].data();
            frames[i].ImageBufferSize = frameBytes;
            frames[i].Context[0] = this;
        }
    }

    eTcError QueueAll()
    {
        for (sTcFrame& frame : frames)
            if (eTcError status = TcCaptureQueueFrame(camera, &frame, Done); status != TcErrNone)
                return status;
        return TcErrNone;
    }
    void Stop() { stopping = true; }

    std::atomic<uint64_t> complete{0}, bytes{0}, idsPassed{0};

private:
    static void Done(sTcFrame* frame) { static_cast<Ring*>(frame->Context[0])->Finish(*frame); }

    // Callbacks come one at a time from the frame thread.
    void Finish(sTcFrame& frame)
    {
        if (stopping)
            return;
        if (frame.Status == TcErrNone) {
            complete.fetch_add(1, std::memory_order_relaxed);
            bytes.fetch_add(frame.ImageSize, std::memory_order_relaxed);
        }
        if (frame.Status != TcErrCancelled && frame.FrameCount >= 1 && frame.FrameCount <= 0xFFFF) {
            // Ids run 1 to 65535 and wrap; count how far they moved.
            if (lastId != 0)
                idsPassed.fetch_add(frame.FrameCount > lastId ? frame.FrameCount - lastId
                                                              : frame.FrameCount + 0xFFFF - lastId,
                                    std::memory_order_relaxed);
            lastId = frame.FrameCount;
        }
        if (frame.Status != TcErrCancelled)
            TcCaptureQueueFrame(camera, &frame, Done);
    }

    hTcCamera camera;
    std::vector<sTcFrame> frames;
    std::vector<std::vector<uint8_t>> buffers;
    std::atomic<bool> stopping{false};
    uint32_t lastId = 0;
};

// -1 when the library does not offer the statistic.
int64_t RequestedPackets(hTcCamera camera)
{
    uint32_t value = 0;
    if (TcAttrExists(camera, "StatPacketsRequested") == TcErrNone &&
        TcAttrUint32Get(camera, "StatPacketsRequested", &value) == TcErrNone)
        return value;
    return -1;
}

enum class eReceiver { Collector, PacketRing };

const char* ThreadName(eReceiver receiver)
{
    return receiver == eReceiver::Collector ? "GvCollec" : "GvRing";
}

// One camera of a member, streaming into its ring of frames.
struct sStreaming {
    sStreaming(const SimCamera& simulated, uint32_t share)
        : simulated(simulated), camera(simulated, share)
    {
        if (packetSize != 1500)
            camera.Check("adjusting the packet size",
                         TcCaptureAdjustPacketSize(camera.handle, packetSize));
        negotiated = camera.PacketSize();
        uint32_t frameBytes = 0;
        camera.Check("TotalBytesPerFrame",
                     TcAttrUint32Get(camera.handle, "TotalBytesPerFrame", &frameBytes));
        ring = std::make_unique<Ring>(camera.handle, frameBytes);
    }
    void Start()
    {
        camera.Check("TcCaptureStart", TcCaptureStart(camera.handle));
        camera.Check("queueing frames", ring->QueueAll());
        camera.Run("AcquisitionStart");
    }
    void Stop()
    {
        ring->Stop();
        TcCommandRun(camera.handle, "AcquisitionStop");
        TcCaptureEnd(camera.handle);
        TcCaptureQueueClear(camera.handle);
    }

    const SimCamera& simulated;
    Camera camera;
    uint32_t negotiated = 0;
    std::unique_ptr<Ring> ring;
};

using tStreams = std::vector<std::unique_ptr<sStreaming>>;

// One camera's part of a snapshot: its frames and packets, the packets its
// faults withheld and resent, and the ids the library asked it for.
sSnapshot TakeStream(const sStreaming& stream)
{
    sSnapshot s;
    s.framesComplete = stream.ring->complete;
    s.framesSeen = stream.ring->idsPassed;
    s.packets = s.framesSeen * PacketsPerFrame(stream.negotiated);
    s.bytes = stream.ring->bytes;
    std::tie(s.cameraDropped, s.cameraResent) = CameraPacketCounts(stream.simulated);
    s.requested = RequestedPackets(stream.camera.handle);
    return s;
}

// The sum of every camera's part (each camera's own appended to `perCamera`
// when given), with the process's CPU and allocations. Requests stay
// unknown unless every camera reports them.
sSnapshot TakeAll(const tStreams& streams, eReceiver receiver,
                  std::vector<sSnapshot>* perCamera = nullptr)
{
    sSnapshot s;
    s.time = Clock::now();
    s.requested = 0;
    for (const auto& stream : streams) {
        const sSnapshot one = TakeStream(*stream);
        s.framesComplete += one.framesComplete;
        s.framesSeen += one.framesSeen;
        s.packets += one.packets;
        s.bytes += one.bytes;
        s.cameraDropped += one.cameraDropped;
        s.cameraResent += one.cameraResent;
        s.requested = one.requested < 0 || s.requested < 0 ? -1 : s.requested + one.requested;
        if (perCamera != nullptr)
            perCamera->push_back(one);
    }
    s.threadNs = TcThreadCpuNs(ThreadName(receiver));
    s.processNs = TcProcessCpuNs();
    s.allocations = TcAllocationCount();
    return s;
}

void ThroughLibrary(benchmark::State& state, const std::string& member,
                    const std::vector<SimCamera>& cameras, eReceiver receiver)
{
    // Read at each stream start; "1" fails the start rather than falling
    // back to the collector.
    setenv("TESSRA_PACKET_RING", receiver == eReceiver::PacketRing ? "1" : "0", 1);
    const auto share = static_cast<uint32_t>(cameras.size());
    tStreams streams;
    for (const SimCamera& simulated : cameras)
        streams.push_back(std::make_unique<sStreaming>(simulated, share));
    for (auto& stream : streams)
        stream->Start();
    const auto [first, last] = MeasureWindow(state, [&] { return TakeAll(streams, receiver); });
    for (auto& stream : streams)
        stream->Stop();
    const double seconds = std::chrono::duration<double>(last.time - first.time).count();
    if (last.packets > first.packets && seconds > 0)
        processCosts[member] = {static_cast<double>(last.processNs - first.processNs) /
                                    static_cast<double>(last.packets - first.packets),
                                static_cast<double>(last.processNs - first.processNs) / seconds /
                                    1e7};
}

// ---- Cameras sharing one link ----------------------------------------------

// What `tessra plan --apply` does: each camera's share of the usable link,
// from its own settings, written as its byte rate.
void ApplyPlan(const tStreams& streams)
{
    std::vector<plan::sCameraDemand> demands;
    std::string failed;
    for (const auto& stream : streams) {
        plan::sCameraDemand demand;
        demand.name = stream->simulated.ip;
        if (eTcError status = plan::ReadDemand(stream->camera.handle, demand, failed);
            status != TcErrNone)
            Fail("reading " + failed + " for the plan", status);
        demands.push_back(demand);
    }
    const plan::sLinkPlan shares = plan::MakePlan(demands, kSharedLinkMbps, kPlanReservePercent);
    if (!shares.fits)
        Fail("the plan does not fit the shared link", TcErrBadParameter);
    for (size_t i = 0; i < streams.size(); ++i) {
        plan::sApplied applied;
        if (eTcError status =
                plan::ApplySetting(streams[i]->camera.handle,
                                   shares.cameras[i].bytesPerSecondSetting, applied, failed);
            status != TcErrNone)
            Fail("applying the plan's " + failed, status);
    }
}

// Each camera's frames completed and lost, beside the sums Report gives.
void ReportPerCamera(benchmark::State& state, const std::vector<sSnapshot>& taken)
{
    const size_t cameras = taken.size() / 2; // the window's first snapshots, then its last
    for (size_t i = 0; i < cameras; ++i) {
        const sSnapshot& a = taken[i];
        const sSnapshot& b = taken[cameras + i];
        const std::string camera = "cam" + std::to_string(i + 1);
        const auto frames = static_cast<double>(b.framesComplete - a.framesComplete);
        state.counters[camera + "_frames_done"] = frames;
        state.counters[camera + "_frames_lost"] =
            static_cast<double>(b.framesSeen - a.framesSeen) - frames;
    }
}

void SharedLink(benchmark::State& state, bool planned)
{
    setenv("TESSRA_PACKET_RING", "0", 1);
    tStreams streams;
    for (size_t i = 0; i < sharing.size(); ++i) {
        streams.push_back(std::make_unique<sStreaming>(sharing[i], 1));
        Camera& camera = streams.back()->camera;
        camera.Check("FrameRate", TcAttrFloat32Set(camera.handle, "FrameRate", kSharedFrameRate));
        camera.Check("StreamBytesPerSecond", TcAttrUint32Set(camera.handle, "StreamBytesPerSecond",
                                                             kSharedBurstBytesPerSecond));
        if (kSharingCameras[i].pacedByDelay)
            camera.Check("BandwidthCtrlMode",
                         TcAttrEnumSet(camera.handle, "BandwidthCtrlMode", "SCPD"));
    }
    if (planned)
        ApplyPlan(streams);
    for (auto& stream : streams)
        stream->Start();
    std::vector<sSnapshot> perCamera;
    MeasureWindow(state, [&] {
        sSnapshot s = TakeAll(streams, eReceiver::Collector, &perCamera);
        s.linkDropped = lab->sharedLinkDropped();
        return s;
    });
    for (auto& stream : streams)
        stream->Stop();
    ReportPerCamera(state, perCamera);
}

// The targets of the packet ring, set beside the collector's figures.
void CompareReceivers()
{
    std::printf("\npacket ring against the collector (process CPU per packet):\n");
    const std::pair<const char*, const char*> pairs[] = {
        {"Collector", "PacketRing"},
        {"CollectorLoss1pct", "PacketRingLoss1pct"},
        {"CollectorLoss2pct", "PacketRingLoss2pct"},
        {"CollectorReorder1pct", "PacketRingReorder1pct"},
        {"CollectorReorder10pct", "PacketRingReorder10pct"},
        {"FourCollector", "FourPacketRing"},
    };
    for (const auto& [collector, ring] : pairs) {
        auto c = processCosts.find(collector);
        auto r = processCosts.find(ring);
        if (c == processCosts.end() || r == processCosts.end() || c->second.nsPerPacket <= 0)
            continue;
        std::printf("  %-20s %7.0f ns against %7.0f ns: %.2fx; %.1f%% of one core against %.1f%%\n",
                    ring, r->second.nsPerPacket, c->second.nsPerPacket,
                    r->second.nsPerPacket / c->second.nsPerPacket, r->second.corePercent,
                    c->second.corePercent);
    }
}

// Asked of the kernel: /sys shows the namespace it was mounted in, not the lab's.
uint32_t LabMtu()
{
    ifreq request{};
    std::strncpy(request.ifr_name, "lab0", sizeof request.ifr_name - 1);
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const bool known = fd >= 0 && ::ioctl(fd, SIOCGIFMTU, &request) == 0;
    if (fd >= 0)
        ::close(fd);
    return known ? static_cast<uint32_t>(request.ifr_mtu) : 1500;
}

// Takes "--shared-link" out of the arguments; true when it was there.
bool TakeSharedLinkArgument(int& argc, char** argv)
{
    bool found = false;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--shared-link") == 0)
            found = true;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    return found;
}

// The members of a lab whose link toward the host is shared: the same
// cameras without and with the plan.
int RunSharedLink(int argc, char** argv)
{
    for (const sSharingCamera& camera : kSharingCameras)
        sharing.push_back(
            lab->addCamera("sharing" + std::to_string(sharing.size() + 1), camera.profile));
    if (eTcError initialised = TcInitialize(); initialised != TcErrNone)
        Fail("TcInitialize", initialised);
    const std::string family = "SharedLink" + std::to_string(packetSize);
    for (const bool planned : {false, true})
        benchmark::RegisterBenchmark(
            (family + (planned ? "/WithPlan" : "/WithoutPlan")).c_str(),
            [planned](benchmark::State& state) { SharedLink(state, planned); })
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kSecond);
    const int result = TcRunRatioBenchmarks(argc, argv);
    TcUnInitialize();
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    const int status = NetLab::runInside(argc, argv);
    if (status >= 0)
        return status;
    windowSeconds = TcTakeSecondsArgument(argc, argv, windowSeconds);
    packetSize = LabMtu() >= 9000 ? 9000 : 1500;
    NetLab netlab; // removes the cameras at the end
    lab = &netlab;
    if (TakeSharedLinkArgument(argc, argv))
        return RunSharedLink(argc, argv);
    clean = netlab.addCamera("clean");
    lossy = netlab.addCamera("lossy", "mono", "", {"drop-ratio 0.01"});
    lossier = netlab.addCamera("lossier", "mono", "", {"drop-ratio 0.02"});
    swapping = netlab.addCamera("swapping", "mono", "", {"reorder 0.01"});
    swappier = netlab.addCamera("swappier", "mono", "", {"reorder 0.1"});
    for (size_t i = 1; i <= kFourCameras; ++i)
        four.push_back(netlab.addCamera("four" + std::to_string(i)));
    const std::vector<SimCamera> one{clean};
    const std::vector<SimCamera> oneLossy{lossy}, oneLossier{lossier}, oneSwapping{swapping},
        oneSwappier{swappier};
    if (eTcError initialised = TcInitialize(); initialised != TcErrNone)
        Fail("TcInitialize", initialised);
    const std::string family = "Stream" + std::to_string(packetSize);
    auto add = [&](const std::string& member, auto&& run) {
        benchmark::RegisterBenchmark((family + "/" + member).c_str(), run)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kSecond);
    };
    add("Baseline", Baseline);
    const struct {
        const char* member;
        const std::vector<SimCamera>* cameras;
        eReceiver receiver;
    } members[] = {
        {"Collector", &one, eReceiver::Collector},
        {"PacketRing", &one, eReceiver::PacketRing},
        {"CollectorLoss1pct", &oneLossy, eReceiver::Collector},
        {"PacketRingLoss1pct", &oneLossy, eReceiver::PacketRing},
        {"CollectorLoss2pct", &oneLossier, eReceiver::Collector},
        {"PacketRingLoss2pct", &oneLossier, eReceiver::PacketRing},
        {"CollectorReorder1pct", &oneSwapping, eReceiver::Collector},
        {"PacketRingReorder1pct", &oneSwapping, eReceiver::PacketRing},
        {"CollectorReorder10pct", &oneSwappier, eReceiver::Collector},
        {"PacketRingReorder10pct", &oneSwappier, eReceiver::PacketRing},
        {"FourCollector", &four, eReceiver::Collector},
        {"FourPacketRing", &four, eReceiver::PacketRing},
    };
    for (const auto& m : members)
        add(m.member, [m](benchmark::State& state) {
            ThroughLibrary(state, m.member, *m.cameras, m.receiver);
        });
    const int result = TcRunRatioBenchmarks(argc, argv);
    CompareReceivers();
    TcUnInitialize();
    return result;
}
