// Tests state a status by the public code it stands for (TcErrTimeout, 0u)
// and see it printed as its code when a check fails.
#pragma once

#include <cstdint>
#include <ostream>

#include "core/Status.h"

inline bool operator==(tTcStatus status, uint32_t code)
{
    return status.Code() == code;
}
inline bool operator!=(tTcStatus status, uint32_t code)
{
    return status.Code() != code;
}
inline std::ostream& operator<<(std::ostream& out, tTcStatus status)
{
    return out << "status " << status.Code();
}
