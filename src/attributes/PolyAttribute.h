// Base of the attributes whose type is only known once they are built (a
// register says what the camera offers). The type is unknown (0) until the
// kind settles it with SetType; each range answers only for its own settled
// type.
#pragma once

#include <string>

#include "attributes/Attribute.h"
#include "attributes/EnumTable.h"

class pTcPolyAttribute : public pTcAttribute {
public:
    uint32_t TextLength() const override { return static_cast<uint32_t>(text.size()); }
    tTcStatus RangeEnum(const char*& joined, uint32_t& length) override;
    tTcStatus RangeUint(uint32_t& min, uint32_t& max) override;
    tTcStatus RangeFloat(float& min, float& max) override;

protected:
    pTcPolyAttribute(uint32_t flags, const char* category, const char* impact = nullptr)
        : pTcAttribute(TcAttrTypeUnknown, flags, category, impact)
    {
    }

    std::string text;
    cTcEnumTable entries;
    // The range of whichever numeric type it settles on.
    uint32_t minimumUint = 0;
    uint32_t maximumUint = 0;
    float minimumFloat = 0;
    float maximumFloat = 0;
};
