// Base of the text attributes: the current text, buffered.
#pragma once

#include <string>

#include "attributes/Attribute.h"

class pTcStrAttribute : public pTcAttribute {
public:
    uint32_t TextLength() const override { return static_cast<uint32_t>(text.size()); }

protected:
    pTcStrAttribute(uint32_t flags, const char* category, const char* impact = nullptr)
        : pTcAttribute(TcAttrTypeString, flags, category, impact)
    {
    }

    std::string text;
};
