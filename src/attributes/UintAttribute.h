// Base of the unsigned 32-bit attributes: the range.
#pragma once

#include "attributes/Attribute.h"

// Answers the unsigned range query from two stored bounds without checking them; a derived class
// that sets neither offers a range of 0 to 0.
class pTcUintAttribute : public pTcAttribute {
public:
    tTcStatus RangeUint(uint32_t& min, uint32_t& max) override
    {
        min = minimum;
        max = maximum;
        return tTcStatus::Success;
    }

protected:
    pTcUintAttribute(uint32_t flags, const char* category, const char* impact = nullptr)
        : pTcAttribute(TcAttrTypeUint32, flags, category, impact)
    {
    }

    uint32_t minimum = 0;
    uint32_t maximum = 0;
};
