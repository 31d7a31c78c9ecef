/*
 * Finds the largest stream packet a camera can get to the host whole, by requesting test packets
 * and bisecting between a floor and a maximum. Run makes a buffer and a port and points the
 * camera's stream registers at that port, then puts sizes to Passes, which repeats a shot to rule
 * out luck. Each shot empties the port, asks for one packet through the packet-size register and
 * waits for it. Requests go through the session, so it must be able to write registers.
 */
#include "gige/control/PacketSizeSearch.h"

#include <arpa/inet.h>
#include <chrono>
#include <new>

#include "gige/control/Session.h"

namespace {

constexpr uint32_t kShots = 3;
constexpr uint32_t kShotWaitMs = 100;
// Bit 31 asks for one test packet; the camera sends it unfragmented.
constexpr uint32_t kTestShot = 0xF0000000;
// The IP and UDP headers a packet size counts.
constexpr uint32_t kHeaders = 28;
constexpr int32_t kTestPortId = 1;

using Clock = std::chrono::steady_clock;

} // namespace

cTcPacketSizeSearch::cTcPacketSizeSearch(cTcGigESession& owner, uint32_t hostAddress,
                                         uint32_t largest)
    : session(owner), host(hostAddress), maximum(largest)
{
}

tTcStatus cTcPacketSizeSearch::Prepare()
{
    buffer.reset(new (std::nothrow) uint8_t[maximum]);
    if (!buffer)
        return tTcStatus::NoMemory;
    port.reset(new (std::nothrow) cTcPort(kTestPortId, session.AdapterMac(), 0));
    if (!port)
        return tTcStatus::NoMemory;
    // The port has to be open before the registers are written, because its number is what the
    // camera is told.
    if (port->Status().Failed())
        return port->Status();
    tTcStatus result = session.WriteRegister(gvcp::reg::kStreamDestination, host);
    if (result.Ok())
        result = session.WriteRegister(gvcp::reg::kStreamPort, port->LocalPort());
    return result;
}

tTcStatus cTcPacketSizeSearch::Run(uint32_t& result)
{
    if (tTcStatus prepared = Prepare(); prepared.Failed())
        return prepared;
    uint32_t low = kSmallest;
    if (Passes(maximum)) {
        low = maximum;
    } else {
        uint32_t high = maximum;
        // low has passed or is the floor, high has failed, and the loop ends once they are
        // neighbours. From 1024 and 1500 the first size tried is 1262; if that passes, 1381 is
        // next.
        while (low < high - 1) {
            uint32_t mid = low + (high - low) / 2;
            (Passes(mid) ? low : high) = mid;
        }
    }
    result = low;
    return tTcStatus::Success;
}

bool cTcPacketSizeSearch::Passes(uint32_t size)
{
    for (uint32_t shot = 0; shot < kShots; ++shot)
        if (Shot(size).Failed())
            return false;
    return true;
}

tTcStatus cTcPacketSizeSearch::Shot(uint32_t size)
{
    // A late packet from an earlier shot would otherwise be taken for the answer to this one.
    Drain();
    if (tTcStatus asked = session.WriteRegister(gvcp::reg::kStreamPacketSize, size | kTestShot);
        asked.Failed())
        return asked;
    uint32_t received = 0;
    if (tTcStatus got = ReceiveFromCamera(received); got.Failed())
        return got;
    // The size includes the headers, so for 1500 a datagram of 1472 bytes is whole.
    return received + kHeaders >= size ? tTcStatus::Success : tTcStatus::Length;
}

void cTcPacketSizeSearch::Drain()
{
    uint32_t received = 0;
    while (port->ReceiveFrom(nullptr, buffer.get(), maximum, received).Ok()) {
    }
}

tTcStatus cTcPacketSizeSearch::ReceiveFromCamera(uint32_t& received)
{
    // One deadline covers every try, so datagrams from other senders cannot stretch the wait.
    auto until = Clock::now() + std::chrono::milliseconds(kShotWaitMs);
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
        if (left.count() <= 0)
            return tTcStatus::Timeout;
        if (tTcStatus ready = port->WaitReadable(static_cast<uint32_t>(left.count()));
            ready.Failed())
            return ready;
        sockaddr_in source{};
        tTcStatus got = port->ReceiveFrom(&source, buffer.get(), maximum, received);
        // Only the camera's own test packets count.
        if (got.Ok() && ntohl(source.sin_addr.s_addr) == session.DeviceAddress())
            return tTcStatus::Success;
        if (got.Failed() && got != tTcStatus::Network)
            return got;
    }
}
