// One bit of a register shown as "Off"/"On". By name it reads and writes
// the bit (keeping the register's other bits); by value it is the
// enumeration over the whole register, which only 0 and 1 satisfy.
#pragma once

#include "attributes/gige/GenericEnum.h"

class pTcGigEAttrGenericFlag : public pTcGigEAttrGenericEnum {
public:
    pTcGigEAttrGenericFlag(const sTcGigEPlace& place, uint8_t bitIndex);

    tTcStatus SetString(const char* name) override;
    tTcStatus SetUint(uint32_t value) override;
    tTcStatus GetString(const char*& name) override;
    tTcStatus GetUint(uint32_t& value) override;
    tTcStatus PeekString(const char*& name) override;

private:
    // Keeps the bit unless volatile, and tells when asked to.
    void TookBit(uint32_t bit, bool tell);

    uint8_t bit;
};
