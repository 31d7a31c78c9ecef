// Checks of the arguments every export makes before it reaches a camera.
#pragma once

#include <initializer_list>

// False when any of the pointers an export needs is null.
inline bool TcAllPresent(std::initializer_list<const void*> pointers)
{
    for (const void* pointer : pointers)
        if (!pointer)
            return false;
    return true;
}
