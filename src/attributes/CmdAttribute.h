// Base of the commands: no value; the concrete kind supplies Run.
#pragma once

#include "attributes/Attribute.h"

class pTcCmdAttribute : public pTcAttribute {
protected:
    pTcCmdAttribute(uint32_t flags, const char* category, const char* impact = nullptr)
        : pTcAttribute(TcAttrTypeCommand, flags, category, impact)
    {
    }
};
