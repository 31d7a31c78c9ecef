// Finds the largest stream packet that reaches the host unfragmented: the
// camera sends test packets of chosen sizes, fragmentation forbidden, to a
// port of our own, and a binary search narrows the sizes that arrive whole.
#pragma once

#include <cstdint>
#include <memory>

#include "core/Port.h"

class cTcGigESession;

class cTcPacketSizeSearch {
public:
    // The search needs a stream packet of at least this size to work with.
    static constexpr uint32_t kSmallest = 1024;
    static constexpr uint32_t kLargest = 65535;

    // host: the adapter's address the test packets go to (host order).
    cTcPacketSizeSearch(cTcGigESession& session, uint32_t host, uint32_t maximum);

    // The largest size that passed (kSmallest when none above it did; it is
    // never tried). The buffer and port are freed when the object goes.
    tTcStatus Run(uint32_t& result);

private:
    tTcStatus Prepare();
    // Three shots of this size, stopping at the first that fails.
    bool Passes(uint32_t size);
    // One test packet of this size: Success when it arrived whole, Length when
    // it arrived cut, Timeout when nothing came from the camera in time.
    tTcStatus Shot(uint32_t size);
    // Drops datagrams left from an earlier shot.
    void Drain();
    // One datagram from the camera within the deadline.
    tTcStatus ReceiveFromCamera(uint32_t& received);

    cTcGigESession& session;
    const uint32_t host;
    const uint32_t maximum;
    std::unique_ptr<uint8_t[]> buffer;
    std::unique_ptr<cTcPort> port;
};
