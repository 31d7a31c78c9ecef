// An unsigned register value with a range.
#pragma once

#include "attributes/UintAttribute.h"
#include "attributes/gige/GigEKind.h"

class pTcGigEAttrGenericUint : public pTcGigEKind<pTcUintAttribute> {
public:
    pTcGigEAttrGenericUint(const sTcGigEPlace& place, uint32_t min, uint32_t max);

    tTcStatus SetUint(uint32_t value) override;
    tTcStatus GetUint(uint32_t& value) override;
    tTcStatus PeekUint(uint32_t& value) override;

protected:
    bool InRange(uint32_t value) const { return value >= minimum && value <= maximum; }
    // Caches (when caching applies) and tells the dependents of a value the
    // camera holds now.
    void Took(uint32_t value, bool fromRead);

    uint32_t cached = 0;
};
