// The three ways a command pokes its register. Commands have the write
// flag only, no range, and neither cache nor tell anyone.
#pragma once

#include "attributes/CmdAttribute.h"
#include "attributes/gige/GigEKind.h"

// Writes a fixed value to the register.
class cTcGigEAttrCommandValue : public pTcGigEKind<pTcCmdAttribute> {
public:
    cTcGigEAttrCommandValue(const sTcGigEPlace& place, uint32_t written)
        : pTcGigEKind(place), value(written)
    {
    }
    tTcStatus Run() override;

private:
    uint32_t value;
};

// Sets a request bit the camera clears once it has acted; BadSequence while
// the previous request is still pending.
class cTcGigEAttrCommandRequest : public pTcGigEKind<pTcCmdAttribute> {
public:
    cTcGigEAttrCommandRequest(const sTcGigEPlace& place, uint8_t requestBit)
        : pTcGigEKind(place), bit(requestBit)
    {
    }
    tTcStatus Run() override;

private:
    uint8_t bit;
};

// Puts a fixed value into the command's bit field, keeping the rest.
class cTcGigEAttrCommandField : public pTcGigEKind<pTcCmdAttribute> {
public:
    cTcGigEAttrCommandField(const sTcGigEPlace& place, uint32_t written)
        : pTcGigEKind(place), value(written)
    {
    }
    tTcStatus Run() override;

private:
    uint32_t value;
};
