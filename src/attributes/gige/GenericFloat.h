// A float register value (the register's bits taken as IEEE-754) with a
// range; a value that is not a number is never in range.
#pragma once

#include "attributes/FloatAttribute.h"
#include "attributes/gige/GigEKind.h"

class pTcGigEAttrGenericFloat : public pTcGigEKind<pTcFloatAttribute> {
public:
    pTcGigEAttrGenericFloat(const sTcGigEPlace& place, float min, float max);

    tTcStatus SetFloat(float value) override;
    tTcStatus GetFloat(float& value) override;
    tTcStatus PeekFloat(float& value) override;

protected:
    bool InRange(float value) const { return value >= minimum && value <= maximum; }
    void Took(float value, bool fromRead);

    float cached = 0;
};
