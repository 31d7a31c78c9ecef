// Base of the 32-bit float attributes: the range.
#pragma once

#include "attributes/Attribute.h"

// Answers the float range query from two stored bounds and succeeds in every case; both bounds are
// 0 until a derived class sets them.
class pTcFloatAttribute : public pTcAttribute {
public:
    tTcStatus RangeFloat(float& min, float& max) override
    {
        min = minimum;
        max = maximum;
        return tTcStatus::Success;
    }

protected:
    pTcFloatAttribute(uint32_t flags, const char* category, const char* impact = nullptr)
        : pTcAttribute(TcAttrTypeFloat32, flags, category, impact)
    {
    }

    float minimum = 0;
    float maximum = 0;
};
