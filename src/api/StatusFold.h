// The one place where internal status codes become public ones.
#pragma once

#include <initializer_list>

#include "core/Status.h"

// Below 1000 unchanged; 1000 -> 21; 1003 and 1009 -> 10; any other -> 2.
eTcError TcFold(tTcStatus internal);

// False when any of the pointers an export needs is null.
inline bool TcAllPresent(std::initializer_list<const void*> pointers)
{
    for (const void* pointer : pointers)
        if (!pointer)
            return false;
    return true;
}
