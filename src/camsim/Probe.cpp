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

#include <cerrno>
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
    std::fprintf(
        stderr,
        "usage: tessra-camsim-probe discover [--timeout MS] [--expect N]\n"
        "       tessra-camsim-probe control SOCKET COMMAND...\n"
        "       tessra-camsim-probe stream CAMERA-IP HOST-IP [--seconds S] [--packet-size BYTES]\n"
        "                          [--period US] [--width W] [--height H] [--delay TICKS]\n"
        "                          [--group MULTICAST-IP]\n");
    // Status 2 marks a wrong command line, apart from the 1 that a failed run returns.
    return 2;
}

// One socket per IPv4 interface (bound to it, so broadcasts leave there and
// foreign-subnet answers by broadcast come back).
std::vector<int> openPorts()
{
    // The caller owns the returned descriptors and must close them. An empty list stands both for
    // a failed interface query and for no usable interface.
    std::vector<int> fds;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return fds;
    for (ifaddrs* i = list; i != nullptr; i = i->ifa_next) {
        // An entry may carry no address at all, so the null test has to come before the family is
        // read.
        if (i->ifa_addr == nullptr || i->ifa_addr->sa_family != AF_INET ||
            (i->ifa_flags & IFF_LOOPBACK) != 0)
            continue;
        const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        const int one = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &one, sizeof one);
        ::setsockopt(fd, SOL_SOCKET, SO_BINDTODEVICE, i->ifa_name,
                     static_cast<socklen_t>(std::strlen(i->ifa_name)));
        // Port and address stay zero: the kernel picks a free port, and the socket is not tied to
        // one local address.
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

// Sends one broadcast per interface, then collects answers until the time is up or `expect`
// distinct cameras have answered. The result is the exit status: 1 when fewer than `expect` were
// found, and with `expect` 0 the count does not matter.
int discover(int timeoutMs, int expect)
{
    const std::vector<int> fds = openPorts();
    if (fds.empty()) {
        std::fprintf(stderr, "tessra-camsim-probe: no IPv4 interface\n");
        return 1;
    }
    std::uint8_t command[gvcp::kHeaderSize];
    encodeCommand(command, sizeof command, gvcp::kFlagAckRequired | gvcp::kFlagAllowBroadcast,
                  gvcp::kDiscoveryCmd, 1, nullptr, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_BROADCAST);
    to.sin_port = htons(kGvcpPort);
    for (int fd : fds)
        ::sendto(fd, command, sizeof command, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);

    // Keyed by hardware address, because a camera reachable through two interfaces answers twice
    // but must count once.
    std::set<std::string> seen;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Worked out anew each round, so a steady flow of answers cannot stretch the wait beyond
        // the timeout.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        std::vector<pollfd> p;
        for (int fd : fds)
            p.push_back({fd, POLLIN, 0});
        // A timeout and a poll error both end the listening; what was found so far is still
        // reported.
        if (::poll(p.data(), p.size(), static_cast<int>(left.count())) <= 0)
            break;
        // Takes one datagram from each ready socket; poll reports a socket again while more are
        // queued.
        for (const auto& entry : p) {
            if (entry.revents == 0)
                continue;
            std::uint8_t buffer[600];
            sockaddr_in from{};
            socklen_t length = sizeof from;
            const ssize_t n = ::recvfrom(entry.fd, buffer, sizeof buffer, 0,
                                         reinterpret_cast<sockaddr*>(&from), &length);
            AckView ack;
            DiscoveryInfo info;
            // The test for a negative count comes first, since the cast would turn -1 into a huge
            // length. `ack` is read only after decodeAck() has accepted the datagram.
            if (n < 0 || !decodeAck(buffer, static_cast<std::size_t>(n), ack) || ack.status != 0 ||
                ack.answer != gvcp::kDiscoveryAck ||
                !decodeDiscovery(ack.payload, ack.length, info))
                continue;
            // Other makers' devices answer the same broadcast and are dropped here. An address
            // starting 02:54:43 passes: its upper part is 0x0254 and its lower part shares bits
            // with 0x43000000.
            if (info.mac.high() != kVendorOuiHigh || (info.mac.low() & kVendorOuiMask) == 0)
                continue;
            if (!seen.insert(info.mac.text()).second)
                continue;
            std::printf("%s %s/%s model=\"%s\" serial=\"%s\" name=\"%s\" from=%s\n",
                        info.mac.text().c_str(), ipText(info.address).c_str(),
                        ipText(info.netmask).c_str(), info.model.c_str(), info.serial.c_str(),
                        info.userName.c_str(), ipText(ntohl(from.sin_addr.s_addr)).c_str());
            // Shows each camera at once even when the output goes to a pipe, which would otherwise
            // be buffered.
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

// Sends one line, prints the reply and turns it into an exit status: 0 when the reply starts with
// "ok", otherwise 1.
int control(const char* path, const std::string& text)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    // The structure was zeroed and the last byte is left alone, so the path stays terminated; a
    // longer one is cut.
    std::strncpy(a.sun_path, path, sizeof a.sun_path - 1);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        std::fprintf(stderr, "tessra-camsim-probe: cannot connect to %s\n", path);
        return 1;
    }
    const std::string line = text + "\n";
    (void)!::write(fd, line.data(), line.size());
    // The read leaves one byte free for the terminator set below.
    char buffer[1024];
    const ssize_t n = ::read(fd, buffer, sizeof buffer - 1);
    ::close(fd);
    if (n <= 0)
        return 1;
    buffer[n] = 0;
    std::fputs(buffer, stdout);
    return std::strncmp(buffer, "ok", 2) == 0 ? 0 : 1;
}
// Minimal GVCP client for the stream measurement.
class Client {
public:
    // The socket lives as long as the client, so all its commands leave from the same port.
    explicit Client(std::uint32_t camera) : camera_(camera)
    {
        fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in any{};
        any.sin_family = AF_INET;
        ::bind(fd_, reinterpret_cast<sockaddr*>(&any), sizeof any);
    }
    ~Client() { ::close(fd_); }

    // Writes one register and waits for the answer. Returns the camera's status, 0 for success, or
    // -1 when three attempts bring no matching answer, which takes about 0.9 s if nothing arrives.
    int write(std::uint32_t address, std::uint32_t value)
    {
        std::uint8_t payload[8], datagram[16], answer[64];
        putBe32(payload, address);
        putBe32(payload + 4, value);
        // The id runs from 1 to 0xFFFF and then returns to 1, because GVCP does not allow 0 as a
        // request id.
        id_ = static_cast<std::uint16_t>(id_ == 0xFFFF ? 1 : id_ + 1);
        const std::size_t n = encodeCommand(datagram, sizeof datagram, gvcp::kFlagAckRequired,
                                            gvcp::kWriteRegCmd, id_, payload, sizeof payload);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(camera_);
        to.sin_port = htons(kGvcpPort);
        // Resends carry the same id, so a late answer to an earlier attempt still counts.
        for (int attempt = 0; attempt < 3; ++attempt) {
            ::sendto(fd_, datagram, n, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
            pollfd p{fd_, POLLIN, 0};
            // Answers with another id, left from an earlier write, are read and passed over; each
            // one starts the 300 ms wait again.
            while (::poll(&p, 1, 300) > 0) {
                const ssize_t got = ::recv(fd_, answer, sizeof answer, 0);
                AckView ack;
                if (got > 0 && decodeAck(answer, static_cast<std::size_t>(got), ack) &&
                    ack.ackId == id_)
                    return ack.status;
            }
        }
        return -1;
    }

private:
    int fd_;
    std::uint32_t camera_;
    std::uint16_t id_ = 0;
};

struct StreamOptions {
    double seconds = 3;
    // The period is in microseconds: 33333 gives about 30 frames per second.
    std::uint32_t packetSize = 1500, period = 33333, width = 1280, height = 1024;
    std::uint32_t delayTicks = 0;
    std::uint32_t group = 0; // multicast destination; 0: the host itself
};

// Joins `group` on the adapter that holds `host`.
bool joinGroup(int fd, std::uint32_t group, std::uint32_t host)
{
    // Both addresses arrive in host byte order and the kernel wants network order. The membership
    // ends when the socket is closed, so nothing leaves the group explicitly.
    ip_mreq join{};
    join.imr_multiaddr.s_addr = htonl(group);
    join.imr_interface.s_addr = htonl(host);
    if (::setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &join, sizeof join) == 0)
        return true;
    std::fprintf(stderr, "tessra-camsim-probe: joining %s: %s\n", ipText(group).c_str(),
                 std::strerror(errno));
    return false;
}

// Streams for a while and reports what arrived (no resends): a quick check
// of the rate a camera and the lab sustain.
int stream(std::uint32_t camera, std::uint32_t host, const StreamOptions& o)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    // 64 MiB, to hold packets that arrive while the loop is busy elsewhere. Going past the system
    // limit takes privilege; without it the socket keeps its default size.
    const int buffer = 64 << 20;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &buffer, sizeof buffer);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
    // Reads back the port the kernel chose, which the camera is told through 0x0D00 below.
    socklen_t length = sizeof local;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length);
    if (o.group != 0 && !joinGroup(fd, o.group, host)) {
        ::close(fd);
        return 1;
    }

    Client client(camera);
    // The order matters: the first write takes control, the middle ones set format, size, timing
    // and destination, and the last starts the camera once all of that is in place. The flag added
    // to the packet size is GigE Vision's "do not fragment" bit, so 1500 is written as 0x400005DC.
    const std::pair<std::uint32_t, std::uint32_t> setup[] = {
        {0x0A00, 2},
        {0x12120, 0x01080001},
        {0x12124, o.width},
        {0x12128, o.height},
        {0x0D04, o.packetSize | 0x40000000u},
        {0x0D08, o.delayTicks},
        {0x13138, o.period},
        {0x0D18, o.group != 0 ? o.group : host},
        {0x0D00, ntohs(local.sin_port)},
        {0x13014, 1},
    };
    for (const auto& [address, value] : setup) {
        const int status = client.write(address, value);
        // A negative status means no answer came; a positive one is the camera's own code.
        if (status != 0) {
            std::fprintf(stderr, "tessra-camsim-probe: writing 0x%x failed (%d)\n", address,
                         status);
            return 1;
        }
    }
    // Large enough for any UDP datagram, so none is cut short.
    std::vector<std::uint8_t> packet(65536);
    std::uint64_t bytes = 0, packets = 0, trailers = 0, leaders = 0;
    const auto start = std::chrono::steady_clock::now();
    auto lastBeat = start;
    for (;;) {
        const auto now = std::chrono::steady_clock::now();
        if (now - start > std::chrono::duration<double>(o.seconds))
            break;
        // Half a second lies well inside the 3000 ms written here. The write waits for its answer,
        // and stream packets meanwhile collect in the socket buffer.
        if (now - lastBeat > std::chrono::milliseconds(500)) {
            client.write(0x0938, 3000); // keeps control
            lastBeat = now;
        }
        pollfd p{fd, POLLIN, 0};
        // The short wait brings the loop back to its clock checks even when no packets arrive.
        if (::poll(&p, 1, 50) <= 0)
            continue;
        // Takes up to 256 packets per wake-up to save poll calls; the bound makes sure the clock
        // is looked at again under full load.
        for (int i = 0; i < 256; ++i) {
            const ssize_t n = ::recv(fd, packet.data(), packet.size(), MSG_DONTWAIT);
            // An empty queue gives -1 and ends the batch; anything shorter than the 8-byte stream
            // header ends it too.
            if (n < 8)
                break;
            ++packets;
            // Byte 4 tells the packet kind: 3 image data, 2 trailer, 1 leader. Only image data
            // counts as bytes, without its header: a received length of 1472 adds 1464.
            if (packet[4] == 3)
                bytes += static_cast<std::uint64_t>(n - 8);
            else if (packet[4] == 2)
                ++trailers;
            else if (packet[4] == 1)
                ++leaders;
        }
    }
    // Measured rather than taken from the options, as the loop can overrun, and taken before the
    // closing writes so that their waits do not lower the rates.
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Stops the camera while control is still held, then gives control up.
    client.write(0x13014, 0);
    client.write(0x0A00, 0);
    ::close(fd);
    // Frames are counted by trailers, and a megabyte is 1,000,000 bytes: 1280 x 1024 Mono8 at 30
    // frames per second shows as about 39.3 MB/s.
    std::printf("%.1f MB/s of image data, %.1f frames/s, %llu packets in %.1f s (%.1f us each)"
                "%s%s\n",
                static_cast<double>(bytes) / elapsed / 1e6, static_cast<double>(trailers) / elapsed,
                static_cast<unsigned long long>(packets), elapsed,
                packets == 0 ? 0.0 : elapsed * 1e6 / static_cast<double>(packets),
                o.group != 0 ? " from group " : "", o.group != 0 ? ipText(o.group).c_str() : "");
    if (leaders == 0)
        return 1; // nothing arrived: a multicast path or setup that does not work
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return usage();
    const std::string verb = argv[1];
    if (verb == "discover") {
        int timeout = 1000, expect = 0;
        // Options come as name and value pairs, hence the step of two.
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
    if (verb == "stream" && argc >= 4) {
        std::uint32_t camera = 0, host = 0;
        if (!parseIp(argv[2], camera) || !parseIp(argv[3], host))
            return usage();
        StreamOptions o;
        for (int i = 4; i + 1 < argc; i += 2) {
            // The group must be a multicast address, whose top four bits are 0xE: a first byte of
            // 239 is 0xEF and passes. Any other address ends in the usage text.
            const std::string option = argv[i];
            // Serves the whole-number options; --seconds and --group parse the text again in their
            // own way.
            const auto value = static_cast<std::uint32_t>(std::strtoul(argv[i + 1], nullptr, 10));
            if (option == "--seconds")
                o.seconds = std::atof(argv[i + 1]);
            else if (option == "--packet-size")
                o.packetSize = value;
            else if (option == "--period")
                o.period = value;
            else if (option == "--width")
                o.width = value;
            else if (option == "--height")
                o.height = value;
            else if (option == "--delay")
                o.delayTicks = value;
            else if (option == "--group" && parseIp(argv[i + 1], o.group) && (o.group >> 28) == 0xE)
                continue;
            else
                return usage();
        }
        return stream(camera, host, o);
    }
    if (verb == "control" && argc >= 4) {
        std::string text;
        // Rejoins the words with single spaces, so a command may be given quoted or as separate
        // arguments.
        for (int i = 3; i < argc; ++i) {
            if (i > 3)
                text += ' ';
            text += argv[i];
        }
        return control(argv[2], text);
    }
    // Reached by an unknown verb and by "stream" or "control" with too few arguments.
    return usage();
}
