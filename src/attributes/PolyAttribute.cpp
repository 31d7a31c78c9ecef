/*
 * Each range query compares its own type with the one settled so far. On a mismatch, which
 * includes the still unknown type, it answers WrongType and leaves the caller's outputs untouched.
 */
#include "attributes/PolyAttribute.h"

tTcStatus pTcPolyAttribute::RangeEnum(const char*& joined, uint32_t& length)
{
    if (Type() != TcAttrTypeEnum)
        return tTcStatus::WrongType;
    return entries.Joined(joined, length);
}

tTcStatus pTcPolyAttribute::RangeUint(uint32_t& min, uint32_t& max)
{
    if (Type() != TcAttrTypeUint32)
        return tTcStatus::WrongType;
    min = minimumUint;
    max = maximumUint;
    return tTcStatus::Success;
}

tTcStatus pTcPolyAttribute::RangeFloat(float& min, float& max)
{
    if (Type() != TcAttrTypeFloat32)
        return tTcStatus::WrongType;
    min = minimumFloat;
    max = maximumFloat;
    return tTcStatus::Success;
}
