// CPU per stream packet of the collector thread, against a bare receiver
// (blocking recvmmsg of up to 64 datagrams, each payload copied to its
// offset) on the same link and the same paced stream: 1280 x 1024 Mono8
// images in 1500-byte packets from a sender in a namespace of its own,
// over a veth pair. The time reported is the receiving thread's CPU time
// per round of images (scaled up to a full round when packets were lost),
// so a busy machine moves it less than wall time.
//
// Runs itself in a private network namespace (like the socket tests); the
// machine's own network is never touched.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <net/if.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "RatioRunner.h"
#include "gige/stream/Collector.h"
#include "support/PrivateNetwork.h"

namespace {

constexpr uint8_t kHostMac[kTcMacSize] = {0x02, 0x54, 0x65, 0x00, 0x00, 0x01};
constexpr uint8_t kFarMac[kTcMacSize] = {0x02, 0x54, 0x65, 0x00, 0x00, 0x02};
constexpr const char* kHostName = "tcbnear0";
constexpr uint32_t kPacketSize = 1500;
// Headers take 36 bytes of a packet: 28 for IP and UDP, which the receive slots leave out too, and
// the 8 that Packet writes. That leaves 1464 for the image.
constexpr uint32_t kPayload = kPacketSize - 36;
constexpr uint32_t kWidth = 1280;
constexpr uint32_t kHeight = 1024;
constexpr uint32_t kImageBytes = kWidth * kHeight;
// Rounds up: 1310720 / 1464 is a little over 895, so an image takes 896 packets and the last one
// holds the remaining 440 bytes.
constexpr uint32_t kDataPackets = (kImageBytes + kPayload - 1) / kPayload;
constexpr uint32_t kImagesPerRound = 4;
// The 2 are the leader and the trailer of an image, so a round is 4 * 898 = 3592 packets.
constexpr uint32_t kPacketsPerRound = kImagesPerRound * (kDataPackets + 2);

tctest::cTestNamespace* far = nullptr;
// Opened inside the far namespace by SetUpLink. A socket stays in the namespace it was created in,
// so threads on the host side can send through it and the packets still cross the link.
int senderFd = -1;

uint32_t Ip(const char* text)
{
    in_addr address{};
    inet_pton(AF_INET, text, &address);
    return ntohl(address.s_addr);
}

void Put(std::vector<uint8_t>& out, uint32_t value, int bytes)
{
    for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

// The 8-byte header is two zero bytes, the block, the format and a 24-bit packet id, big-endian.
// Round uses format 1 for leaders, 3 for data and 2 for trailers; Baseline reads the same bytes
// back by position, so both must change together.
std::vector<uint8_t> Packet(uint16_t block, uint8_t format, uint32_t id, uint32_t payload)
{
    std::vector<uint8_t> out;
    Put(out, 0, 2);
    Put(out, block, 2);
    Put(out, format, 1);
    Put(out, id, 3);
    out.resize(out.size() + payload, 0x5A);
    return out;
}

// One round of images, block ids continuing from the last round.
std::vector<std::vector<uint8_t>> Round(uint16_t& block)
{
    std::vector<std::vector<uint8_t>> packets;
    for (uint32_t image = 0; image < kImagesPerRound; ++image) {
        // Ids run from 1 to 65535 and skip 0: 65534 gives 65535, and 65535 gives 65535 % 65535 + 1
        // = 1.
        block = static_cast<uint16_t>(block % 65535 + 1);
        std::vector<uint8_t> leader = Packet(block, 1, 0, 0);
        for (uint32_t value : {0u, 0u, 0u, 0x01080001u, kWidth, kHeight, 0u, 0u})
            Put(leader, value, 4);
        packets.push_back(leader);
        for (uint32_t id = 1; id <= kDataPackets; ++id) {
            uint32_t left = kImageBytes - (id - 1) * kPayload;
            packets.push_back(Packet(block, 3, id, left < kPayload ? left : kPayload));
        }
        packets.push_back(Packet(block, 2, kDataPackets + 1, 8));
    }
    return packets;
}

// Sends the round to the host's port, one packet every `pace`.
std::thread SendRound(const std::vector<std::vector<uint8_t>>& packets, uint16_t port,
                      std::chrono::nanoseconds pace)
{
    // Holds `packets` by reference, so the caller must keep the round alive until it has joined
    // the thread.
    return std::thread([&packets, port, pace] {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(Ip("10.80.1.1"));
        to.sin_port = htons(port);
        auto next = std::chrono::steady_clock::now();
        for (const std::vector<uint8_t>& packet : packets) {
            // Spins because a sleep is too coarse for gaps of a few microseconds. The spinning is
            // charged to this thread, not to the receiver's clock.
            while (std::chrono::steady_clock::now() < next) {
            }
            // Steps from the planned time, not from now, so a late packet does not push back the
            // rest: those behind schedule go out at once until the pace is caught up.
            next += pace;
            sendto(senderFd, packet.data(), packet.size(), 0, reinterpret_cast<sockaddr*>(&to),
                   sizeof to);
        }
    });
}

double ThreadSeconds(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The CPU clock of this process's thread with that name.
bool ThreadClock(const char* name, clockid_t& clock)
{
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks)
        return false;
    bool found = false;
    while (dirent* entry = readdir(tasks)) {
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string line;
        if (std::getline(comm, line) && line == name) {
            pid_t tid = static_cast<pid_t>(std::stol(entry->d_name));
            // Linux encodes a thread's CPU clock as the complement of its id shifted left by
            // three, with the kind of clock in the low bits. For thread 100, ~100 is -101, the
            // shift makes it -808, and the 6 gives -802. The unsigned cast keeps the shift off a
            // negative number.
            clock = static_cast<clockid_t>((~static_cast<unsigned>(tid) << 3) | 6); // per thread
            found = true;
            break;
        }
    }
    closedir(tasks);
    return found;
}

// Receives on the benchmark thread itself, so the sender must run at the same time and the
// thread's own CPU clock is the one read. Building the packets and starting the sender happen
// before that reading and are not counted.
void Baseline(benchmark::State& state)
{
    auto pace = std::chrono::nanoseconds(state.range(0));
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    setsockopt(fd, SOL_SOCKET, SO_BINDTODEVICE, kHostName, strlen(kHostName) + 1);
    int buffer = static_cast<int>((kPacketSize - 28) * 512);
    setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &buffer, sizeof buffer);
    timeval wait{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
    socklen_t length = sizeof local;
    getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length);

    constexpr unsigned kBatch = 64;
    std::vector<uint8_t> ring(kBatch * (kPacketSize - 28));
    std::vector<uint8_t> image(kImageBytes);
    mmsghdr headers[kBatch];
    iovec vectors[kBatch];
    uint16_t block = 0;
    uint64_t lost = 0;
    for (auto _ : state) {
        std::vector<std::vector<uint8_t>> packets = Round(block);
        std::thread sender = SendRound(packets, ntohs(local.sin_port), pace);
        double start = ThreadSeconds(CLOCK_THREAD_CPUTIME_ID);
        uint32_t received = 0;
        while (received < kPacketsPerRound) {
            for (unsigned i = 0; i < kBatch; ++i) {
                vectors[i] = {ring.data() + i * (kPacketSize - 28), kPacketSize - 28};
                headers[i] = {};
                headers[i].msg_hdr.msg_iov = &vectors[i];
                headers[i].msg_hdr.msg_iovlen = 1;
            }
            // Blocks for the first datagram only, then takes what is already queued, so a batch
            // often holds fewer than 64 when packets arrive slowly.
            int got = recvmmsg(fd, headers, kBatch, MSG_WAITFORONE, nullptr);
            if (got <= 0)
                break; // a second without a datagram: the rest were lost
            for (int i = 0; i < got; ++i) {
                const uint8_t* datagram = static_cast<const uint8_t*>(vectors[i].iov_base);
                uint32_t id = uint32_t{datagram[5]} << 16 | datagram[6] << 8 | datagram[7];
                // Data packets count from 1: id 896 gives 895 * 1464 = 1310280, and its 440 bytes
                // end at exactly 1310720, which the check below still accepts. A leader's id 0
                // wraps around here, but its format keeps it from being copied.
                uint64_t offset = uint64_t{id - 1} * kPayload;
                uint32_t size = headers[i].msg_len - 8;
                if (datagram[4] == 3 && offset + size <= kImageBytes)
                    memcpy(image.data() + offset, datagram + 8, size);
            }
            received += static_cast<uint32_t>(got);
        }
        double spent = ThreadSeconds(CLOCK_THREAD_CPUTIME_ID) - start;
        sender.join();
        if (received == 0)
            continue;
        // With 3200 of 3592 packets received in 8 ms, the round is reported as 8 * 3592 / 3200 =
        // 8.98 ms.
        state.SetIterationTime(spent * kPacketsPerRound / received);
        lost += kPacketsPerRound - received;
    }
    close(fd);
    state.counters["lost"] = static_cast<double>(lost);
}

// Drops resend requests: the sender plays each round once, so a lost packet stays lost and is
// counted as such.
struct NoResend : pTcResendSink {
    void RequestResend(uint16_t, uint32_t, uint32_t) override {}
};

void Collector(benchmark::State& state)
{
    auto pace = std::chrono::nanoseconds(state.range(0));
    sTcCollectorConfig config;
    memcpy(config.adapterMac, kHostMac, kTcMacSize);
    config.cameraAddress = Ip("10.80.1.2");
    config.packetSize = kPacketSize;
    config.resend = true;
    config.sensorWidth = kWidth;
    config.sensorHeight = kHeight;
    NoResend sink;
    cTcGigECollector collector(config, sink);
    clockid_t clock{};
    // The order matters: the thread can be found by name only once it is running, so its clock is
    // looked up after WaitStarted has succeeded.
    if (collector.Status().Failed() || collector.Start().Failed() ||
        collector.WaitStarted(2000).Failed() || !ThreadClock("GvCollec", clock)) {
        state.SkipWithError("collector did not start");
        return;
    }
    std::vector<std::vector<uint8_t>> buffers(kImagesPerRound, std::vector<uint8_t>(kImageBytes));
    std::vector<sTcFrame> frames(kImagesPerRound);
    uint16_t block = 0;
    uint64_t lost = 0;
    uint32_t counted = 0;
    for (auto _ : state) {
        // Queued before the sender starts, one buffer for each image of the round, so that the
        // images find a place when their leaders arrive.
        for (uint32_t i = 0; i < kImagesPerRound; ++i) {
            frames[i] = {};
            frames[i].ImageBuffer = buffers[i].data();
            frames[i].ImageBufferSize = kImageBytes;
            collector.Queue(&frames[i], i).Ignore();
        }
        std::vector<std::vector<uint8_t>> packets = Round(block);
        double start = ThreadSeconds(clock);
        std::thread sender = SendRound(packets, collector.LocalPort(), pace);
        sender.join();
        // Until the collector has taken them all, or a second passed.
        sTcStreamStats stats;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        // packetsReceived keeps counting across rounds, and `counted` is where the last one ended.
        // This polling costs the benchmark thread CPU time, but not the collector thread, whose
        // clock is the one read.
        do {
            collector.GetStats(stats);
        } while (stats.packetsReceived - counted < kPacketsPerRound &&
                 std::chrono::steady_clock::now() < deadline);
        double spent = ThreadSeconds(clock) - start;
        uint32_t received = stats.packetsReceived - counted;
        counted = stats.packetsReceived;
        if (received == 0)
            continue;
        state.SetIterationTime(spent * kPacketsPerRound / received);
        lost += kPacketsPerRound - received;
        collector.AbortAll().Ignore(); // frames a loss left open
        // Takes the finished frames back, since the next round clears and queues the same ones
        // again. The time was read before this, so the clean-up is not measured.
        for (uint32_t i = 0; i < kImagesPerRound; ++i) {
            sTcFrame* frame = nullptr;
            uint32_t slot = 0;
            collector.NextDone(frame, slot).Ignore();
        }
    }
    // The frames and buffers are declared after the collector and so are destroyed before it. Its
    // thread has to be stopped here, while they still exist.
    collector.StopAndWait();
    state.counters["lost"] = static_cast<double>(lost);
}

std::string SetUpLink()
{
    tctest::sTestLinkEnd hostEnd{kHostName, {}, "10.80.1.1/24"};
    tctest::sTestLinkEnd farEnd{"tcbfar0", {}, ""};
    memcpy(hostEnd.mac, kHostMac, kTcMacSize);
    memcpy(farEnd.mac, kFarMac, kTcMacSize);
    if (std::string failed = tctest::AddVethPair(hostEnd, farEnd); !failed.empty())
        return failed;
    if (std::string failed = far->Adopt("tcbfar0"); !failed.empty())
        return failed;
    // The address is given only now because Linux drops an interface's addresses when it moves to
    // another namespace. It is also the camera address the collector is configured with.
    farEnd.cidr = "10.80.1.2/24";
    if (std::string failed = far->Configure(farEnd); !failed.empty())
        return failed;
    return far->Inside([] {
        senderFd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(Ip("10.80.1.2"));
        bind(senderFd, reinterpret_cast<sockaddr*>(&local), sizeof local);
        int buffer = 4 << 20;
        setsockopt(senderFd, SOL_SOCKET, SO_SNDBUFFORCE, &buffer, sizeof buffer);
    });
}

// 1 GbE line rate for 1500-byte packets (1538 bytes on the wire), and four
// times that for bursts.
constexpr int64_t kLineRate = 12304;
// 1538 bytes are 12304 bits, or 12304 ns at 1 Gbit/s; a quarter of that is 3076 ns. A round thus
// takes about 44 ms to send at line rate and 11 ms as a burst.
constexpr int64_t kBurst = kLineRate / 4;

} // namespace

BENCHMARK(Baseline)
    ->Name("StreamLineRate/Baseline")
    ->Arg(kLineRate)
    ->UseManualTime()
    ->Iterations(40);
BENCHMARK(Collector)
    ->Name("StreamLineRate/Collector")
    ->Arg(kLineRate)
    ->UseManualTime()
    ->Iterations(40);
BENCHMARK(Baseline)->Name("StreamBurst/Baseline")->Arg(kBurst)->UseManualTime()->Iterations(40);
BENCHMARK(Collector)->Name("StreamBurst/Collector")->Arg(kBurst)->UseManualTime()->Iterations(40);

int main(int argc, char** argv)
{
    if (std::string failed = tctest::EnterPrivateNetwork(); !failed.empty()) {
        fprintf(stderr, "cannot enter a private network namespace: %s\n", failed.c_str());
        return 1;
    }
    tctest::cTestNamespace farSide;
    // Has to be set before SetUpLink, which reaches the far side through it.
    far = &farSide;
    if (std::string failed = SetUpLink(); !failed.empty()) {
        fprintf(stderr, "cannot set up the link: %s\n", failed.c_str());
        return 1;
    }
    int result = TcRunRatioBenchmarks(argc, argv);
    close(senderFd);
    return result;
}
