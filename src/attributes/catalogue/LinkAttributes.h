// The link settings of the "/GigE" group: the heartbeat and the command
// retries, which the control channel keeps, and the stream packet size,
// which both the camera and the session keep.
#pragma once

#include "attributes/UintAttribute.h"
#include "attributes/gige/GenericUint.h"

class cTcGigEController;
class cTcGigESession;

// Register 0x938; the control channel fits the value to its retries first.
class cTcGigEAttrHBTimeout : public pTcGigEAttrGenericUint {
public:
    cTcGigEAttrHBTimeout(pTcRegInterface& registers, cTcGigEController& controller);

    tTcStatus SetUint(uint32_t value) override;

private:
    cTcGigEController& controller;
};

// Held by the control channel, which bounds it; the range is only shown.
class cTcGigEAttrHBInterval : public pTcUintAttribute {
public:
    explicit cTcGigEAttrHBInterval(cTcGigEController& controller);

    tTcStatus SetUint(uint32_t value) override;
    tTcStatus GetUint(uint32_t& value) override;
    tTcStatus PeekUint(uint32_t& value) override { return GetUint(value); }

private:
    cTcGigEController& controller;
};

class cTcGigEAttrRetries : public pTcUintAttribute {
public:
    explicit cTcGigEAttrRetries(cTcGigEController& controller);

    tTcStatus SetUint(uint32_t value) override;
    tTcStatus GetUint(uint32_t& value) override;
    tTcStatus PeekUint(uint32_t& value) override { return GetUint(value); }

private:
    cTcGigEController& controller;
};

// The low 16 bits of register 0xD04, kept by the session for the next
// stream start. Refused while capturing: the stream is set up already.
class cTcGigEAttrPacketSize : public pTcGigEAttrGenericUint {
public:
    cTcGigEAttrPacketSize(pTcRegInterface& registers, cTcGigESession& session);

    tTcStatus SetUint(uint32_t value) override;
    tTcStatus GetUint(uint32_t& value) override;

private:
    // Hands the size to the session; a change is told to the dependents
    // ("StreamBytesPerSecond" reloads its maximum).
    void Keep(uint32_t size);

    cTcGigESession& session;
    uint32_t kept = 0;
};
