// A float register value (the register's bits taken as IEEE-754) with a
// range.
#pragma once

#include "attributes/FloatAttribute.h"
#include "attributes/gige/GigENumber.h"

// Ties the shared number logic to a float register. The public calls go straight to SetNumber,
// GetNumber and PeekNumber, which check access, range and cache; the first two call back into
// WriteNumber and ReadNumber, which do the transfer and test nothing themselves.
class pTcGigEAttrGenericFloat : public pTcGigENumber<float, pTcFloatAttribute> {
public:
    pTcGigEAttrGenericFloat(const sTcGigEPlace& place, float min, float max)
        : pTcGigENumber(place, min, max)
    {
    }

    tTcStatus SetFloat(float value) override { return SetNumber(value); }
    tTcStatus GetFloat(float& value) override { return GetNumber(value); }
    tTcStatus PeekFloat(float& value) override { return PeekNumber(value); }

protected:
    tTcStatus WriteNumber(float value) override
    {
        return Registers()->WriteFloat32(Address(), value);
    }
    tTcStatus ReadNumber(float& value) override
    {
        return Registers()->ReadFloat32(Address(), value);
    }
};
