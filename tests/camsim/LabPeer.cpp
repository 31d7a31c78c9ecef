/*
 * Speaks the cameras' control and stream protocols over plain UDP sockets. Commands are byte
 * vectors with an 8-byte header, and an answer is matched to its command by an id that the peer
 * advances for each one it sends. The receive loop sorts stream packets into one record per block,
 * judges on each pass which blocks are finished, and asks for missing packets through the same
 * control peer that carries its heartbeat. Addresses and ports are held in host byte order and
 * swapped only where a socket structure is filled or read.
 */
#include "LabPeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <set>

namespace tessra::test {

namespace {
using Clock = std::chrono::steady_clock;

std::uint16_t be16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

std::uint32_t be32(const std::uint8_t* p)
{
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           p[3];
}

void put16(std::vector<std::uint8_t>& b, std::uint32_t v)
{
    b.push_back(static_cast<std::uint8_t>(v >> 8));
    b.push_back(static_cast<std::uint8_t>(v));
}

void put32(std::vector<std::uint8_t>& b, std::uint32_t v)
{
    put16(b, v >> 16);
    put16(b, v & 0xFFFF);
}

// length counts the payload alone: a register read with its 4-byte address passes 4, not 12.
std::vector<std::uint8_t> header(std::uint8_t flags, std::uint16_t code, std::size_t length,
                                 std::uint16_t id)
{
    std::vector<std::uint8_t> b = {0x42, flags};
    put16(b, code);
    put16(b, static_cast<std::uint32_t>(length));
    put16(b, id);
    return b;
}

int udpSocket(bool broadcast)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    if (broadcast)
        ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &one, sizeof one);
    // 16 MiB, so that a burst of image packets can wait in the kernel while the receiver is busy.
    // SO_RCVBUFFORCE may exceed the system limit but needs CAP_NET_ADMIN.
    const int buffer = 16 << 20;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &buffer, sizeof buffer);
    // Address and port stay zero: the socket listens on every interface and the kernel picks a
    // free port.
    sockaddr_in any{};
    any.sin_family = AF_INET;
    ::bind(fd, reinterpret_cast<sockaddr*>(&any), sizeof any);
    return fd;
}

sockaddr_in to(std::uint32_t ip, std::uint16_t port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(ip);
    a.sin_port = htons(port);
    return a;
}

// Clamped at 0 because a negative timeout would make poll wait forever.
int remainingMs(Clock::time_point end)
{
    return static_cast<int>(std::max<long long>(
        0, std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count()));
}
} // namespace

std::uint32_t parseAddress(const std::string& dotted)
{
    in_addr a{};
    ::inet_pton(AF_INET, dotted.c_str(), &a);
    return ntohl(a.s_addr);
}

// Waits the full waitMs, since the number of cameras is not known. Each valid datagram adds an
// entry, so a camera that answers twice appears twice.
std::vector<DiscoveryAnswer> discoverCameras(int waitMs, const char* adapter)
{
    const int fd = udpSocket(true);
    // The lab has no default route: a broadcast needs the adapter named.
    ::setsockopt(fd, SOL_SOCKET, SO_BINDTODEVICE, adapter,
                 static_cast<socklen_t>(std::strlen(adapter)));
    // Flag 0x01 asks for an answer and 0x10 lets it be broadcast, so that a camera with an address
    // outside the host's subnet can still be heard.
    const auto command = header(0x11, 0x0002, 0, 1);
    const sockaddr_in broadcast = to(0xFFFFFFFFu, 3956);
    ::sendto(fd, command.data(), command.size(), 0, reinterpret_cast<const sockaddr*>(&broadcast),
             sizeof broadcast);
    std::vector<DiscoveryAnswer> answers;
    const auto end = Clock::now() + std::chrono::milliseconds(waitMs);
    pollfd p{fd, POLLIN, 0};
    while (::poll(&p, 1, remainingMs(end)) > 0) {
        std::uint8_t b[600];
        sockaddr_in from{};
        socklen_t length = sizeof from;
        const ssize_t n =
            ::recvfrom(fd, b, sizeof b, 0, reinterpret_cast<sockaddr*>(&from), &length);
        // Other datagrams are dropped without ending the wait. The buffer is larger than the 256
        // bytes expected, so an overlong datagram shows in n instead of being cut to the right
        // size.
        if (n != 8 + 248 || be16(b) != 0 || be16(b + 2) != 0x0003 || be16(b + 4) != 248)
            continue;
        const std::uint8_t* q = b + 8;
        char mac[18];
        std::snprintf(mac, sizeof mac, "%02x:%02x:%02x:%02x:%02x:%02x", q[10], q[11], q[12], q[13],
                      q[14], q[15]);
        DiscoveryAnswer a;
        a.mac = mac;
        a.address = be32(q + 36);
        a.source = ntohl(from.sin_addr.s_addr);
        // The name fills the last 16 bytes of the payload (232 + 16 = 248) and has no terminator
        // when all are used, so strnlen bounds it.
        a.userName = std::string(reinterpret_cast<const char*>(q + 232),
                                 strnlen(reinterpret_cast<const char*>(q + 232), 16));
        answers.push_back(a);
    }
    ::close(fd);
    return answers;
}

GvcpPeer::GvcpPeer(const std::string& cameraAddress)
    : fd_(udpSocket(false)), camera_(parseAddress(cameraAddress))
{
}

GvcpPeer::~GvcpPeer()
{
    ::close(fd_);
}

// Makes up to three attempts of timeoutMs_ each, so a silent camera costs 600 ms by default. Every
// attempt sends the same id, so a late answer to an earlier one still counts. answer is written
// only on a match, whatever status that carries.
int GvcpPeer::transact(std::uint16_t code, const std::vector<std::uint8_t>& payload,
                       std::vector<std::uint8_t>& answer)
{
    // Ids run from 1 to 65535 and then start at 1 again, because 0 is not a valid request id.
    id_ = static_cast<std::uint16_t>(id_ == 0xFFFF ? 1 : id_ + 1);
    auto datagram = header(0x01, code, payload.size(), id_);
    datagram.insert(datagram.end(), payload.begin(), payload.end());
    const sockaddr_in camera = to(camera_, 3956);
    for (int attempt = 0; attempt < 3; ++attempt) {
        ::sendto(fd_, datagram.data(), datagram.size(), 0,
                 reinterpret_cast<const sockaddr*>(&camera), sizeof camera);
        const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs_);
        pollfd p{fd_, POLLIN, 0};
        while (::poll(&p, 1, remainingMs(end)) > 0) {
            std::uint8_t b[600];
            const ssize_t n = ::recv(fd_, b, sizeof b, 0);
            // Skips late answers to earlier commands and datagrams whose size differs from header
            // plus declared length. A stray one uses up waiting time but not an attempt.
            if (n < 8 || be16(b + 6) != id_ || static_cast<std::size_t>(n) != 8u + be16(b + 4))
                continue;
            answer.assign(b + 8, b + n);
            return be16(b);
        }
    }
    return -1;
}

int GvcpPeer::readReg(std::uint32_t address, std::uint32_t& value)
{
    std::vector<std::uint8_t> payload, answer;
    put32(payload, address);
    const int status = transact(0x0080, payload, answer);
    if (status == 0 && answer.size() == 4)
        value = be32(answer.data());
    return status;
}

int GvcpPeer::writeReg(std::uint32_t address, std::uint32_t value)
{
    std::vector<std::uint8_t> payload, answer;
    put32(payload, address);
    put32(payload, value);
    return transact(0x0082, payload, answer);
}

// Asks for no acknowledge: the packets come back on the stream socket, so only the receive loop
// can tell whether the request worked. first and last are both included and cut to 24 bits, the
// width of a packet id in the stream header.
void GvcpPeer::requestResend(std::uint16_t block, std::uint32_t first, std::uint32_t last)
{
    std::vector<std::uint8_t> payload;
    put16(payload, 0);
    put16(payload, block);
    put32(payload, first & 0xFFFFFF);
    put32(payload, last & 0xFFFFFF);
    id_ = static_cast<std::uint16_t>(id_ == 0xFFFF ? 1 : id_ + 1);
    auto datagram = header(0x00, 0x0040, payload.size(), id_);
    datagram.insert(datagram.end(), payload.begin(), payload.end());
    const sockaddr_in camera = to(camera_, 3956);
    ::sendto(fd_, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&camera),
             sizeof camera);
}

// The bind left the choice of port to the kernel, so it is read back for the caller to pass on to
// the camera.
StreamReceiver::StreamReceiver() : fd_(udpSocket(false))
{
    sockaddr_in local{};
    socklen_t length = sizeof local;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&local), &length);
    port_ = ntohs(local.sin_port);
}

StreamReceiver::~StreamReceiver()
{
    ::close(fd_);
}

bool StreamReceiver::joinGroup(std::uint32_t group, std::uint32_t host)
{
    ip_mreq join{};
    join.imr_multiaddr.s_addr = htonl(group);
    join.imr_interface.s_addr = htonl(host);
    return ::setsockopt(fd_, IPPROTO_IP, IP_ADD_MEMBERSHIP, &join, sizeof join) == 0;
}

namespace {
// What has arrived of one block. A finished block stays in the map with done set, so that late
// packets cannot open it again and have it counted twice.
struct Block {
    bool leader = false, trailer = false, done = false;
    std::uint32_t dataPackets = 0; // 0: not known yet
    std::set<std::uint32_t> got;
    std::size_t payloadBytes = 0;
    std::map<std::uint32_t, std::vector<std::uint8_t>> early; // data before the leader
    std::vector<std::uint8_t> image;
    std::uint32_t width = 0, height = 0, pixelFormat = 0;
    int rounds = 0;
    Clock::time_point askedAt;
};

// Data ids start at 1, as the leader is 0. The image must already have its size. With 1464 bytes
// per packet, id 3 goes to offset 2928, and of a 3072-byte image at most 144 bytes are copied
// there, so padding cannot run past the end.
void place(Block& b, std::uint32_t id, const std::uint8_t* data, std::size_t length,
           std::size_t perPacket)
{
    const std::size_t offset = (id - 1) * perPacket;
    if (offset < b.image.size())
        std::memcpy(b.image.data() + offset, data, std::min(length, b.image.size() - offset));
}
} // namespace

// Each pass reads at most one packet and then looks at every open block, so losses are noticed
// even when nothing arrives. The last* fields describe the block completed most recently.
StreamResult StreamReceiver::receive(int frames, int timeoutMs, std::uint32_t packetSize,
                                     GvcpPeer* control, bool resend)
{
    GvcpPeer* resendVia = resend ? control : nullptr;
    auto lastHeartbeat = Clock::now();
    // packetSize includes 20 bytes of IP, 8 of UDP and 8 of stream header, so 1500 leaves 1464. It
    // must exceed 36 and match the camera's setting, as offsets and packet counts are derived from
    // it.
    const std::size_t perPacket = packetSize - 36;
    StreamResult result;
    std::map<std::uint16_t, Block> blocks;
    std::uint16_t newest = 0;
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::vector<std::uint8_t> buffer(65536);
    while (result.complete + result.incomplete < frames && Clock::now() < end) {
        if (control != nullptr && Clock::now() - lastHeartbeat > std::chrono::seconds(1)) {
            std::uint32_t privilege = 0;
            control->readReg(0x0A00, privilege); // keeps control of the camera
            lastHeartbeat = Clock::now();
        }
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, 20) > 0) {
            const ssize_t n = ::recv(fd_, buffer.data(), buffer.size(), 0);
            if (n >= 8 && be16(buffer.data()) == 0 && be16(buffer.data() + 2) != 0) {
                const std::uint16_t blockId = be16(buffer.data() + 2);
                const std::uint8_t format = buffer[4];
                const std::uint32_t id =
                    (std::uint32_t{buffer[5]} << 16) | (std::uint32_t{buffer[6]} << 8) | buffer[7];
                const std::uint8_t* payload = buffer.data() + 8;
                const auto length = static_cast<std::size_t>(n - 8);
                Block& b = blocks[blockId];
                // Only the first packet of a block makes it the newest. A resent packet of an
                // older block finds something recorded there and changes nothing.
                if (blockId != newest && !b.leader && b.got.empty() && !b.trailer)
                    newest = blockId;
                // A repeated leader is ignored, since assign would wipe the data already placed.
                if (format == 1 && length >= 32 && !b.leader) {
                    b.leader = true;
                    b.pixelFormat = be32(payload + 12);
                    b.width = be32(payload + 16);
                    b.height = be32(payload + 20);
                    // Bits 16 to 23 of the pixel format hold the bits per pixel: 0x01080001 gives
                    // 8, so 64 x 48 needs 3072 bytes.
                    const std::size_t bits = (b.pixelFormat >> 16) & 0xFF;
                    b.image.assign(std::size_t{b.width} * b.height * bits / 8, 0);
                    // Rounded up: (3072 + 1463) / 1464 = 3 packets.
                    b.dataPackets =
                        static_cast<std::uint32_t>((b.image.size() + perPacket - 1) / perPacket);
                    for (auto& [eid, bytes] : b.early)
                        place(b, eid, bytes.data(), bytes.size(), perPacket);
                    b.early.clear();
                } else if (format == 3 && id != 0) {
                    // A packet received twice adds neither to the count nor to payloadBytes.
                    if (b.got.insert(id).second) {
                        b.payloadBytes += length;
                        if (b.leader)
                            place(b, id, payload, length, perPacket);
                        else
                            b.early[id].assign(payload, payload + length);
                    }
                } else if (format == 2) {
                    b.trailer = true;
                    // The trailer's id follows the last data id, so id 4 means 3 data packets.
                    // This gives the count even when the leader was lost.
                    b.dataPackets = id - 1;
                }
            }
        }
        for (auto& [blockId, b] : blocks) {
            if (b.done)
                continue;
            if (b.leader && b.trailer && b.got.size() == b.dataPackets) {
                b.done = true;
                ++result.complete;
                result.lastBlock = blockId;
                result.width = b.width;
                result.height = b.height;
                result.pixelFormat = b.pixelFormat;
                result.lastImage = b.image;
                result.lastPayloadBytes = b.payloadBytes;
                continue;
            }
            const bool overtaken = blockId != newest;
            const bool waited =
                b.rounds > 0 && Clock::now() - b.askedAt > std::chrono::milliseconds(300);
            // Leaves a block alone while it may still be arriving, or while its last request is no
            // more than 300 ms old. A newest block without its trailer waits here until another
            // block begins.
            if (!(overtaken || b.trailer) || (b.rounds > 0 && !waited))
                continue;
            if (resendVia == nullptr || b.rounds >= 3 || b.dataPackets == 0) {
                // Gives up after three rounds, or at once when nobody can be asked. A newest block
                // whose packet count is still 0 stays open until it is overtaken.
                if (overtaken || b.rounds >= 3 || resendVia == nullptr) {
                    b.done = true;
                    ++result.incomplete;
                }
                continue;
            }
            // Ask for every missing id (leader 0, data, trailer) in ranges.
            std::vector<std::uint32_t> missing;
            if (!b.leader)
                missing.push_back(0);
            for (std::uint32_t i = 1; i <= b.dataPackets; ++i)
                if (b.got.count(i) == 0)
                    missing.push_back(i);
            if (!b.trailer)
                missing.push_back(b.dataPackets + 1);
            // Joins neighbouring ids into one request: missing 0, 2, 3 and 7 become 0-0, 2-3 and
            // 7-7.
            for (std::size_t i = 0; i < missing.size();) {
                std::size_t j = i;
                while (j + 1 < missing.size() && missing[j + 1] == missing[j] + 1)
                    ++j;
                resendVia->requestResend(blockId, missing[i], missing[j]);
                ++result.resendRequests;
                i = j + 1;
            }
            ++b.rounds;
            b.askedAt = Clock::now();
        }
    }
    return result;
}

} // namespace tessra::test
