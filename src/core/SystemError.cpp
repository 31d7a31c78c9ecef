#include "core/SystemError.h"

#include <cerrno>

tTcStatus TcTranslateSystemError(int error)
{
    switch (error) {
    case 0:
        return 0;
    case ENOSYS: // invalid function
    case ENOTTY:
    case EIO: // general or device failure
    case EBUSY:
    case ERANGE: // data area too small
    case EOVERFLOW:
        return TcErrInternalFault;
    case ENOENT: // file or path not found
    case ENOTDIR:
    case ENODEV:
    case ENXIO:
        return TcErrNotFound;
    case EACCES:
    case EPERM:
        return TcErrUnplugged;
    case ENOMEM:
        return TcIntNoMemory;
    case EBADRQC: // the device does not know the command
        return TcErrBadSequence;
    case ETXTBSY: // sharing violation
        return TcErrAccessDenied;
    case EINVAL: // invalid parameter
    case EFAULT: // invalid access to memory
        return TcErrBadParameter;
    case ECANCELED: // operation aborted
        return TcErrCancelled;
    case EAGAIN: // insufficient system resources
    case ENFILE:
    case EMFILE:
        return TcErrResources;
    default:
        return TcIntSystemFailure;
    }
}

tTcStatus TcTranslateSocketError(int error)
{
    switch (error) {
    case EFAULT:
        return TcErrBadParameter;
    case EDESTADDRREQ:
    case EAFNOSUPPORT:
    case EADDRNOTAVAIL:
    case ENETUNREACH:
    case EHOSTUNREACH:
        return TcErrNotFound;
    case ECONNRESET:
    case ECONNREFUSED: // ICMP port unreachable, as Linux reports it
        return TcIntUnreachable;
    default:
        return TcIntNetwork;
    }
}
