// A UDP port over IPv4: a non-blocking socket that is also a signaler, so a
// multiplexed thread wakes when a datagram waits. Two kinds:
// - any-address: bound to INADDR_ANY, sends wherever the routing table says;
// - adapter-bound: tied to one network adapter (found by hardware address).
//   It is bound to the any-address with SO_BINDTODEVICE rather than to the
//   adapter's own address, because Linux gives a socket bound to a unicast
//   address no broadcasts, and cameras on a foreign subnet answer discovery
//   by broadcast. It sends with MSG_DONTROUTE, so everything it sends, also
//   broadcasts, leaves through its adapter. Address reuse lets several
//   adapter-bound ports share a port number on one adapter.
//
// Only the thread that waits on a port reads from it; sending happens on
// that thread or under the owner's lock.
#pragma once

#include <array>
#include <cstdint>
#include <netinet/in.h>
#include <sys/socket.h>

#include "core/Adapters.h"
#include "core/Base.h"
#include "core/Signaler.h"
#include "core/UniqueFd.h"

class cTcPort : public pTcSignaler, public pTcBase {
public:
    // Construction status: Success; NoMemory when descriptors, memory or socket
    // buffers run out; for the adapter-bound kind the adapter lookup's code
    // (NotFound for an unknown hardware address, Network when the list cannot be read);
    // Network for any other failed step (a port number in use among them).
    // localPort 0 lets the system choose.
    cTcPort(int32_t signalerId, uint16_t localPort);
    cTcPort(int32_t signalerId, const uint8_t adapterMac[kTcMacSize], uint16_t localPort);

    int Handle() const override { return fd.get(); }

    // One datagram. Success, or the socket error translated.
    tTcStatus SendTo(const sockaddr_in& destination, const void* bytes, uint32_t length,
                     uint32_t& sent);

    // One waiting datagram: Success, or the socket error translated (Network when
    // nothing waits). A datagram longer than the buffer is consumed and
    // refused with Network, since a cut datagram cannot be decoded.
    // arrival, when given, gets the index of the interface the datagram came
    // in on (0 unless ReportArrival was called first).
    tTcStatus ReceiveFrom(sockaddr_in* source, void* buffer, uint32_t length, uint32_t& received,
                          uint32_t* arrival = nullptr);
    // An any-address port learns which adapter each datagram came in on:
    // Success or SystemFailure.
    tTcStatus ReportArrival();

    // Reads the waiting datagrams into a caller-owned ring of count buffers
    // of bufferSize bytes each, laid out one after another, at most one
    // datagram per buffer. sizes[i] (and sources[i] when sources is not
    // nullptr) describe buffer i; unused buffers get size 0. Datagrams
    // longer than a buffer are dropped and do not use one. Returns Success when at
    // least one datagram was read or count is 0, otherwise the translated
    // error of the failed read (Network when nothing waits). drops, when
    // given, gets the socket's count of datagrams the system dropped for a
    // full buffer, as the latest datagram read tells it (0 when none told;
    // only after ReportDrops).
    tTcStatus ReceiveBatch(uint8_t* ring, uint32_t count, uint32_t bufferSize, uint32_t sizes[],
                           sockaddr_in sources[], uint32_t& total, uint32_t* drops = nullptr);
    // Datagrams read by ReceiveBatch tell how many the system dropped
    // before them: Success or SystemFailure.
    tTcStatus ReportDrops();

    // Waits until a datagram waits: 0, 17 on timeout (ms, 0 = without
    // limit), SystemFailure on failure. Consumes nothing.
    tTcStatus WaitReadable(uint32_t timeout);

    // Asks for a receive buffer of this many bytes: Success only when the system
    // granted exactly that (Linux reports twice the request, its own
    // bookkeeping included), Network when it capped or rounded the size or
    // refused. The buffer may have changed even on Network; ReceiveBufferSize
    // tells what it is now.
    tTcStatus SetReceiveBufferSize(uint32_t bytes);
    // The receive buffer as the system reports it (bookkeeping included, so
    // about twice the payload bytes it holds); 0 when it cannot be read.
    uint32_t ReceiveBufferSize() const;

    // Multicast membership (group in host byte order) on the port's own
    // bound address: Success or SystemFailure.
    tTcStatus JoinGroup(uint32_t group);
    tTcStatus LeaveGroup(uint32_t group);

    // The bound UDP port in host byte order, 0 when it could not be read.
    // Read once at bind: senders trace it with every datagram.
    uint16_t LocalPort() const { return boundPort; }
    // INADDR_ANY (0) for the any-address kind, the adapter's IPv4 address
    // for the adapter-bound kind; host byte order.
    uint32_t BoundAddress() const { return boundAddress; }
    // All zero for the any-address kind.
    const uint8_t* AdapterMac() const { return adapterMac; }
    bool IsAnyAddress() const { return anyAddress; }

private:
    // recvmmsg reads in chunks of this many datagrams.
    static constexpr uint32_t kBatchChunk = 16;

    tTcStatus Open(uint16_t wantedPort, const char* device);
    uint16_t ReadLocalPort() const;
    tTcStatus Membership(int option, uint32_t group);

    cTcUniqueFd fd;
    uint8_t adapterMac[kTcMacSize] = {};
    bool anyAddress;
    uint32_t boundAddress = INADDR_ANY;
    uint16_t boundPort = 0;

    // Scratch for ReceiveBatch; only the reading thread touches it.
    std::array<mmsghdr, kBatchChunk> batchHeaders{};
    std::array<iovec, kBatchChunk> batchVectors{};
    std::array<sockaddr_in, kBatchChunk> batchSources{};
    // Room for each datagram's drop count.
    struct alignas(cmsghdr) sDropControl {
        uint8_t bytes[CMSG_SPACE(sizeof(uint32_t))];
    };
    std::array<sDropControl, kBatchChunk> batchControls{};
    bool reportsDrops = false;
};
