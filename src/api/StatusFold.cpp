#include "api/StatusFold.h"

eTcError TcFold(tTcStatus internal)
{
    if (internal < 1000)
        return internal;
    switch (internal) {
    case TcIntNotSupported:
        return TcErrUnavailable;
    case TcIntNoMemory:
    case TcIntNetwork:
        return TcErrResources;
    default:
        return TcErrInternalFault;
    }
}
