// tessra-camsim-probe: small GVCP client for the lab, independent of the
// library. "discover" broadcasts DISCOVERY_CMD and lists the answers;
// "control SOCKET CMD..." sends commands to a camera's control socket.
#include "Bytes.h"
#include "GvcpCodec.h"
#include "Maker.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

using namespace camsim;

namespace {
int usage()
{
    std::fprintf(stderr, "usage: tessra-camsim-probe discover [--timeout MS] [--expect N]\n"
                         "       tessra-camsim-probe control SOCKET COMMAND...\n");
    return 2;
}

// One socket per IPv4 interface (bound to it, so broadcasts leave there and
// foreign-subnet answers by broadcast come back).
std::vector<int> openPorts()
{
    std::vector<int> fds;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return fds;
    for (ifaddrs* i = list; i != nullptr; i = i->ifa_next) {
        if (i->ifa_addr == nullptr || i->ifa_addr->sa_family != AF_INET || (i->ifa_flags & IFF_LOOPBACK) != 0)
            continue;
        const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        const int one = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &one, sizeof one);
        ::setsockopt(fd, SOL_SOCKET, SO_BINDTODEVICE, i->ifa_name, static_cast<socklen_t>(std::strlen(i->ifa_name)));
        sockaddr_in any{};
        any.sin_family = AF_INET;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&any), sizeof any) != 0) {
            ::close(fd);
            continue;
        }
        fds.push_back(fd);
    }
    ::freeifaddrs(list);
    return fds;
}

int discover(int timeoutMs, int expect)
{
    const std::vector<int> fds = openPorts();
    if (fds.empty()) {
        std::fprintf(stderr, "tessra-camsim-probe: no IPv4 interface\n");
        return 1;
    }
    std::uint8_t command[gvcp::kHeaderSize];
    encodeCommand(command, sizeof command, gvcp::kFlagAckRequired | gvcp::kFlagAllowBroadcast, gvcp::kDiscoveryCmd,
                  1, nullptr, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_BROADCAST);
    to.sin_port = htons(kGvcpPort);
    for (int fd : fds)
        ::sendto(fd, command, sizeof command, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);

    std::set<std::string> seen;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        std::vector<pollfd> p;
        for (int fd : fds)
            p.push_back({fd, POLLIN, 0});
        if (::poll(p.data(), p.size(), static_cast<int>(left.count())) <= 0)
            break;
        for (const auto& entry : p) {
            if (entry.revents == 0)
                continue;
            std::uint8_t buffer[600];
            sockaddr_in from{};
            socklen_t length = sizeof from;
            const ssize_t n =
                ::recvfrom(entry.fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
            AckView ack;
            DiscoveryInfo info;
            if (n < 0 || !decodeAck(buffer, static_cast<std::size_t>(n), ack) || ack.status != 0 ||
                ack.answer != gvcp::kDiscoveryAck || !decodeDiscovery(ack.payload, ack.length, info))
                continue;
            if (info.mac.high() != kVendorOuiHigh || (info.mac.low() & kVendorOuiMask) == 0)
                continue;
            if (!seen.insert(info.mac.text()).second)
                continue;
            std::printf("%s %s/%s model=\"%s\" serial=\"%s\" name=\"%s\" from=%s\n", info.mac.text().c_str(),
                        ipText(info.address).c_str(), ipText(info.netmask).c_str(), info.model.c_str(),
                        info.serial.c_str(), info.userName.c_str(), ipText(ntohl(from.sin_addr.s_addr)).c_str());
            std::fflush(stdout);
        }
        if (expect > 0 && static_cast<int>(seen.size()) >= expect)
            break;
    }
    for (int fd : fds)
        ::close(fd);
    std::printf("%zu camera(s)\n", seen.size());
    return expect > 0 && static_cast<int>(seen.size()) < expect ? 1 : 0;
}

int control(const char* path, const std::string& text)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, path, sizeof a.sun_path - 1);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        std::fprintf(stderr, "tessra-camsim-probe: cannot connect to %s\n", path);
        return 1;
    }
    const std::string line = text + "\n";
    (void)!::write(fd, line.data(), line.size());
    char buffer[1024];
    const ssize_t n = ::read(fd, buffer, sizeof buffer - 1);
    ::close(fd);
    if (n <= 0)
        return 1;
    buffer[n] = 0;
    std::fputs(buffer, stdout);
    return std::strncmp(buffer, "ok", 2) == 0 ? 0 : 1;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return usage();
    const std::string verb = argv[1];
    if (verb == "discover") {
        int timeout = 1000, expect = 0;
        for (int i = 2; i + 1 < argc; i += 2) {
            if (std::strcmp(argv[i], "--timeout") == 0)
                timeout = std::atoi(argv[i + 1]);
            else if (std::strcmp(argv[i], "--expect") == 0)
                expect = std::atoi(argv[i + 1]);
            else
                return usage();
        }
        return discover(timeout, expect);
    }
    if (verb == "control" && argc >= 4) {
        std::string text;
        for (int i = 3; i < argc; ++i)
            text += (i > 3 ? " " : "") + std::string(argv[i]);
        return control(argv[2], text);
    }
    return usage();
}
