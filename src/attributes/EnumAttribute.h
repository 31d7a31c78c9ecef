// Base of the enumerations: the entry table and its joined names. Kinds
// set by entry name and, where a value means something, by entry value.
#pragma once

#include "attributes/Attribute.h"
#include "attributes/EnumTable.h"

class pTcEnumAttribute : public pTcAttribute {
public:
    tTcStatus RangeEnum(const char*& text, uint32_t& length) override
    {
        return entries.Joined(text, length);
    }

protected:
    pTcEnumAttribute(uint32_t flags, const char* category, const char* impact = nullptr)
        : pTcAttribute(TcAttrTypeEnum, flags, category, impact)
    {
    }

    cTcEnumTable entries;
};
