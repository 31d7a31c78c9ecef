// Where a stream receiver's resend requests go: the session's command
// controller. Requests are queued and never waited for.
#pragma once

#include <cstdint>

class pTcResendSink {
public:
    virtual ~pTcResendSink() = default;
    virtual void RequestResend(uint16_t blockId, uint32_t firstPacket, uint32_t lastPacket) = 0;
};
