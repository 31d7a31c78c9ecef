// An unsigned register value (or a field of one) with a range.
#pragma once

#include "attributes/UintAttribute.h"
#include "attributes/gige/GigENumber.h"

// Plugs register field access into the shared number logic. SetUint and GetUint enter
// pTcGigENumber, which checks access and range and consults the cache, then calls back into
// WriteNumber or ReadNumber here for the bare transfer.
class pTcGigEAttrGenericUint : public pTcGigENumber<uint32_t, pTcUintAttribute> {
public:
    pTcGigEAttrGenericUint(const sTcGigEPlace& place, uint32_t min, uint32_t max)
        : pTcGigENumber(place, min, max)
    {
    }

    tTcStatus SetUint(uint32_t value) override { return SetNumber(value); }
    tTcStatus GetUint(uint32_t& value) override { return GetNumber(value); }
    tTcStatus PeekUint(uint32_t& value) override { return PeekNumber(value); }

protected:
    tTcStatus WriteNumber(uint32_t value) override { return TcWriteField(*this, value); }
    tTcStatus ReadNumber(uint32_t& value) override { return TcReadField(*this, value); }
};
