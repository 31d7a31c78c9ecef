/*
 * Tests the numeric threshold first, so the named cases after it decide only among internal codes.
 */
#include "api/StatusFold.h"

eTcError TcFold(tTcStatus internal)
{
    if (internal.Code() < TcFirstInternalCode)
        return internal.Code();
    if (internal == tTcStatus::NotSupported)
        return TcErrUnavailable;
    if (internal == tTcStatus::NoMemory || internal == tTcStatus::Network)
        return TcErrResources;
    return TcErrInternalFault;
}
