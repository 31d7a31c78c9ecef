// A junk flood at the stream port from another host's address: the share of
// one core the collector thread ("GvCollec") spends on it. The camera and
// the stranger sit in a namespace of their own at the far end of a veth
// link, as in the collector's tests; the program moves itself into a private
// network namespace first and touches no other network.
//
//   build/release/bin/flood_bench [--seconds=S]
//
// Prints the datagrams the stranger sent per second and the collector
// thread's CPU time over the flood as a share of one core. Before the
// socket filter, every junk datagram woke the thread and was dropped there.
#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "ThreadCpu.h"
#include "gige/stream/Collector.h"
#include "support/PrivateNetwork.h"

namespace {

constexpr uint8_t kHostMac[kTcMacSize] = {0x02, 0x54, 0x64, 0x00, 0x00, 0x11};
constexpr uint8_t kFarMac[kTcMacSize] = {0x02, 0x54, 0x64, 0x00, 0x00, 0x12};

uint32_t Ip(const char* text)
{
    in_addr address{};
    inet_pton(AF_INET, text, &address);
    return ntohl(address.s_addr);
}

struct NoResend : pTcResendSink {
    void RequestResend(uint16_t, uint32_t, uint32_t) override {}
};

bool Check(const std::string& failed, const char* what)
{
    if (failed.empty())
        return true;
    fprintf(stderr, "%s: %s\n", what, failed.c_str());
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    double seconds = 10;
    for (int i = 1; i < argc; ++i)
        if (strncmp(argv[i], "--seconds=", 10) == 0)
            seconds = atof(argv[i] + 10);
    if (!Check(tctest::EnterPrivateNetwork(), "private network namespace"))
        return 1;
    tctest::cTestNamespace far;
    tctest::sTestLinkEnd hostEnd{"tcfnear0", {}, "10.79.2.1/24"};
    tctest::sTestLinkEnd farEnd{"tcffar0", {}, ""};
    memcpy(hostEnd.mac, kHostMac, kTcMacSize);
    memcpy(farEnd.mac, kFarMac, kTcMacSize);
    if (!Check(far.Error(), "far namespace") ||
        !Check(tctest::AddVethPair(hostEnd, farEnd), "veth"))
        return 1;
    farEnd.cidr = "10.79.2.2/24";
    if (!Check(far.Adopt("tcffar0"), "adopt") || !Check(far.Configure(farEnd), "configure") ||
        !Check(far.RunIp({"addr", "add", "10.79.2.3/24", "dev", "tcffar0"}), "stranger address"))
        return 1;

    sTcCollectorConfig config;
    memcpy(config.adapterMac, kHostMac, kTcMacSize);
    config.cameraAddress = Ip("10.79.2.2");
    config.packetSize = 1500;
    NoResend sink;
    cTcGigECollector collector(config, sink);
    if (collector.Status().Failed() || collector.Start().Failed() ||
        collector.WaitStarted(2000).Failed()) {
        fprintf(stderr, "collector: %u\n", collector.Status().Code());
        return 1;
    }

    int stranger = -1;
    far.Inside([&] { stranger = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0); });
    sockaddr_in from{};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = htonl(Ip("10.79.2.3"));
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(Ip("10.79.2.1"));
    to.sin_port = htons(collector.LocalPort());
    if (stranger < 0 || bind(stranger, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0) {
        perror("stranger socket");
        return 1;
    }

    // Junk the size of a stream packet, its first bytes a plausible header.
    std::vector<uint8_t> junk(1400, 0x5A);
    std::atomic<bool> flooding{true};
    uint64_t sent = 0;
    const int64_t cpuBefore = TcThreadCpuNs("GvCollec");
    const auto start = std::chrono::steady_clock::now();
    std::thread flood([&] {
        while (flooding.load(std::memory_order_relaxed))
            if (sendto(stranger, junk.data(), junk.size(), 0, reinterpret_cast<sockaddr*>(&to),
                       sizeof to) > 0)
                ++sent;
    });
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    flooding = false;
    flood.join();
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const int64_t cpuAfter = TcThreadCpuNs("GvCollec");
    collector.StopAndWait();
    close(stranger);
    tctest::DeleteLink("tcfnear0");

    printf("flood from another host: %.0f datagrams/s of %zu bytes over %.1f s\n",
           static_cast<double>(sent) / wall, junk.size(), wall);
    printf("GvCollec CPU: %.1f%% of one core; junk datagrams that reached it: %u\n",
           100.0 * static_cast<double>(cpuAfter - cpuBefore) / (wall * 1e9),
           collector.ForeignDatagrams());
    return 0;
}
