/*
 * Opens a non-blocking UDP socket and moves datagrams through it, one at a time or in batches.
 * Both constructors leave the result of Open in status, except that a failed adapter lookup
 * returns earlier with no socket. Sends and receives restart when a signal interrupts them and
 * translate other socket errors. ReportArrival and ReportDrops switch on control data that
 * ReceiveFrom and ReceiveBatch read, so they have to come before the receive that wants it.
 */
#include "core/Port.h"

#include <arpa/inet.h>
#include <cerrno>
#include <climits>
#include <cstring>

#include "core/SystemError.h"

namespace {

// Construction failures: running out of descriptors, memory or buffers is a
// resource problem; anything else means the network layer is not usable.
tTcStatus ConstructionError(int error)
{
    switch (error) {
    case EMFILE:
    case ENFILE:
    case ENOBUFS:
    case ENOMEM:
        return tTcStatus::NoMemory;
    default:
        return tTcStatus::Network;
    }
}

// On failure errno is still the one setsockopt set, and Open derives its code from it.
bool SetFlag(int fd, int level, int option)
{
    int on = 1;
    return setsockopt(fd, level, option, &on, sizeof on) == 0;
}

} // namespace

cTcPort::cTcPort(int32_t signalerId, uint16_t localPort)
    : pTcSignaler(signalerId, TcKindPort), anyAddress(true)
{
    status = Open(localPort, nullptr);
}

cTcPort::cTcPort(int32_t signalerId, const uint8_t mac[kTcMacSize], uint16_t localPort)
    : pTcSignaler(signalerId, TcKindPort), anyAddress(false)
{
    memcpy(adapterMac, mac, kTcMacSize);
    sTcAdapter adapter;
    status = cTcAdapterList::Lookup(adapterMac, adapter);
    if (status.Failed())
        return;
    // Kept in host byte order for Membership, which names the interface by it; the bind in Open
    // still uses INADDR_ANY.
    boundAddress = adapter.address;
    status = Open(localPort, adapter.name);
}

// device nullptr: the any-address kind; otherwise the adapter's interface.
tTcStatus cTcPort::Open(uint16_t wantedPort, const char* device)
{
    fd.reset(socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_UDP));
    if (!fd)
        return ConstructionError(errno);
    if (!SetFlag(fd.get(), SOL_SOCKET, SO_BROADCAST))
        return ConstructionError(errno);
    // Both options are set before bind, because that is where the system checks the port number
    // for conflicts.
    if (device) {
        // Without reuse a second port of this adapter on the same number
        // could not be bound.
        SetFlag(fd.get(), SOL_SOCKET, SO_REUSEADDR);
        socklen_t length = static_cast<socklen_t>(strlen(device) + 1);
        if (setsockopt(fd.get(), SOL_SOCKET, SO_BINDTODEVICE, device, length) != 0)
            return ConstructionError(errno);
    }
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    local.sin_port = htons(wantedPort);
    if (bind(fd.get(), reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0)
        return ConstructionError(errno);
    // With wantedPort 0 the system has picked a number by now, so the port is read back from the
    // socket.
    boundPort = ReadLocalPort();
    return tTcStatus::Success;
}

tTcStatus cTcPort::SendTo(const sockaddr_in& destination, const void* bytes, uint32_t length,
                          uint32_t& sent)
{
    sent = 0;
    int flags = anyAddress ? 0 : MSG_DONTROUTE;
    ssize_t result;
    do {
        result = sendto(fd.get(), bytes, length, flags,
                        reinterpret_cast<const sockaddr*>(&destination), sizeof destination);
    } while (result < 0 && errno == EINTR);
    if (result < 0)
        return TcTranslateSocketError(errno);
    sent = static_cast<uint32_t>(result);
    return tTcStatus::Success;
}

tTcStatus cTcPort::ReportArrival()
{
    return SetFlag(fd.get(), IPPROTO_IP, IP_PKTINFO) ? tTcStatus::Success
                                                     : tTcStatus::SystemFailure;
}

tTcStatus cTcPort::ReceiveFrom(sockaddr_in* source, void* buffer, uint32_t length,
                               uint32_t& received, uint32_t* arrival)
{
    received = 0;
    sockaddr_in from{};
    iovec vector{buffer, length};
    msghdr header{};
    header.msg_name = &from;
    header.msg_namelen = sizeof from;
    header.msg_iov = &vector;
    header.msg_iovlen = 1;
    // CMSG_SPACE counts the header and padding as well as the data, and the alignment is needed
    // because the CMSG macros read headers in place.
    alignas(cmsghdr) uint8_t control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
    if (arrival) {
        *arrival = 0;
        header.msg_control = control;
        header.msg_controllen = sizeof control;
    }
    ssize_t result;
    do {
        result = recvmsg(fd.get(), &header, MSG_DONTWAIT);
    } while (result < 0 && errno == EINTR);
    if (result < 0)
        return TcTranslateSocketError(errno);
    // The datagram is already off the queue here, but source is left untouched and received stays
    // 0.
    if ((header.msg_flags & MSG_TRUNC) != 0)
        return TcTranslateSocketError(EMSGSIZE);
    if (source)
        *source = from;
    if (arrival)
        for (cmsghdr* item = CMSG_FIRSTHDR(&header); item; item = CMSG_NXTHDR(&header, item))
            if (item->cmsg_level == IPPROTO_IP && item->cmsg_type == IP_PKTINFO) {
                in_pktinfo info;
                // Copied out because CMSG_DATA need not be aligned for the structure.
                std::memcpy(&info, CMSG_DATA(item), sizeof info);
                *arrival = static_cast<uint32_t>(info.ipi_ifindex);
            }
    received = static_cast<uint32_t>(result);
    return tTcStatus::Success;
}

namespace {

// The drop count a datagram carries; false when it carries none (the
// system adds one only once it has dropped something).
bool DropCount(msghdr& header, uint32_t& drops)
{
    for (cmsghdr* item = CMSG_FIRSTHDR(&header); item; item = CMSG_NXTHDR(&header, item))
        if (item->cmsg_level == SOL_SOCKET && item->cmsg_type == SO_RXQ_OVFL) {
            std::memcpy(&drops, CMSG_DATA(item), sizeof drops);
            return true;
        }
    // drops is left as it was, so the caller keeps the last count it saw.
    return false;
}

} // namespace

tTcStatus cTcPort::ReportDrops()
{
    reportsDrops = SetFlag(fd.get(), SOL_SOCKET, SO_RXQ_OVFL);
    return reportsDrops ? tTcStatus::Success : tTcStatus::SystemFailure;
}

// Reads chunk by chunk into the buffers behind the filled ones, packs the uncut datagrams to the
// front, and stops when the ring is full, a read fails or a chunk comes back short. With count 20
// the first chunk is 16; if one of those was cut, filled is 15 and the next chunk is 5.
tTcStatus cTcPort::ReceiveBatch(uint8_t* ring, uint32_t count, uint32_t bufferSize,
                                uint32_t sizes[], sockaddr_in sources[], uint32_t& total,
                                uint32_t* drops)
{
    total = 0;
    if (drops)
        *drops = 0;
    uint32_t filled = 0;
    int failure = 0;
    while (filled < count) {
        uint32_t chunk = count - filled < kBatchChunk ? count - filled : kBatchChunk;
        for (uint32_t i = 0; i < chunk; ++i) {
            // The offset is multiplied as size_t, so on 64-bit systems a large ring does not wrap
            // at 32 bits.
            batchVectors[i] = iovec{ring + size_t{filled + i} * bufferSize, bufferSize};
            msghdr& header = batchHeaders[i].msg_hdr;
            // Rebuilt for every call, since recvmmsg writes lengths and flags back into the
            // headers.
            header = msghdr{};
            header.msg_name = &batchSources[i];
            header.msg_namelen = sizeof batchSources[i];
            header.msg_iov = &batchVectors[i];
            header.msg_iovlen = 1;
            if (drops && reportsDrops) {
                header.msg_control = batchControls[i].bytes;
                header.msg_controllen = sizeof batchControls[i].bytes;
            }
        }
        int got = recvmmsg(fd.get(), batchHeaders.data(), chunk, MSG_DONTWAIT, nullptr);
        if (got < 0) {
            // Nothing was read, so filled is unchanged and the same buffers are offered again.
            if (errno == EINTR)
                continue;
            // The first failure is kept: after a full chunk of cut datagrams, an empty next read
            // must not hide EMSGSIZE.
            if (failure == 0)
                failure = errno;
            break;
        }
        // Each datagram landed in its own buffer; close the gaps that the
        // dropped (cut) ones leave, so the used buffers stay in front.
        uint32_t kept = 0;
        for (uint32_t i = 0; i < static_cast<uint32_t>(got); ++i) {
            // Counts only grow: the last datagram's is the newest.
            if (drops && reportsDrops)
                DropCount(batchHeaders[i].msg_hdr, *drops);
            if ((batchHeaders[i].msg_hdr.msg_flags & MSG_TRUNC) != 0) {
                if (failure == 0)
                    failure = EMSGSIZE;
                continue;
            }
            uint32_t slot = filled + kept;
            uint32_t size = batchHeaders[i].msg_len;
            // If datagram 1 of 0, 1 and 2 was cut, datagram 2 finds kept at 1 and its bytes move
            // one buffer forward; filled then grows by 2.
            if (i != kept)
                memmove(ring + size_t{slot} * bufferSize, batchVectors[i].iov_base, size);
            sizes[slot] = size;
            if (sources)
                sources[slot] = batchSources[i];
            total += size;
            ++kept;
        }
        filled += kept;
        if (static_cast<uint32_t>(got) < chunk)
            break; // the socket has no more
    }
    // Covers buffers never reached as well as those vacated by packing, whose old bytes remain.
    for (uint32_t i = filled; i < count; ++i)
        sizes[i] = 0;
    // A failure is returned only when no datagram was kept; otherwise the ones in the ring take
    // precedence.
    if (filled > 0 || count == 0)
        return tTcStatus::Success;
    return TcTranslateSocketError(failure);
}

tTcStatus cTcPort::WaitReadable(uint32_t timeout)
{
    // Ports consume nothing when waited on, so the common wait serves.
    return TcWaitSignaler(*this, timeout);
}

tTcStatus cTcPort::SetReceiveBufferSize(uint32_t bytes)
{
    // The option takes an int, so a larger request is cut to INT_MAX.
    int request = bytes > INT_MAX ? INT_MAX : static_cast<int>(bytes);
    // Forcing passes net.core.rmem_max, which only privileged processes may.
    if (setsockopt(fd.get(), SOL_SOCKET, SO_RCVBUFFORCE, &request, sizeof request) != 0 &&
        setsockopt(fd.get(), SOL_SOCKET, SO_RCVBUF, &request, sizeof request) != 0)
        return tTcStatus::Network;
    uint32_t granted = ReceiveBufferSize();
    // For 1048576 bytes the system must report 2097152. The product is 64-bit, so 2147483648
    // doubled does not wrap to 0, and a reading of 0 does not pass even for a request of 0.
    return granted != 0 && granted == 2ull * bytes ? tTcStatus::Success : tTcStatus::Network;
}

uint32_t cTcPort::ReceiveBufferSize() const
{
    int size = 0;
    socklen_t length = sizeof size;
    if (getsockopt(fd.get(), SOL_SOCKET, SO_RCVBUF, &size, &length) != 0 || size < 0)
        return 0;
    return static_cast<uint32_t>(size);
}

tTcStatus cTcPort::Membership(int option, uint32_t group)
{
    // Both fields go out in network byte order. For an any-address port the interface is 0, which
    // leaves the choice to the system.
    ip_mreq request{};
    request.imr_multiaddr.s_addr = htonl(group);
    request.imr_interface.s_addr = htonl(boundAddress);
    return setsockopt(fd.get(), IPPROTO_IP, option, &request, sizeof request) == 0
               ? tTcStatus::Success
               : tTcStatus::SystemFailure;
}

tTcStatus cTcPort::JoinGroup(uint32_t group)
{
    return Membership(IP_ADD_MEMBERSHIP, group);
}

tTcStatus cTcPort::LeaveGroup(uint32_t group)
{
    // Names the same interface as JoinGroup did, because boundAddress does not change after
    // construction.
    return Membership(IP_DROP_MEMBERSHIP, group);
}

// A failure gives 0 and does not make Open fail.
uint16_t cTcPort::ReadLocalPort() const
{
    sockaddr_in local{};
    socklen_t length = sizeof local;
    if (getsockname(fd.get(), reinterpret_cast<sockaddr*>(&local), &length) != 0)
        return 0;
    return ntohs(local.sin_port);
}
