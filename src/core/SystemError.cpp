#include "core/SystemError.h"

#include <cerrno>

tTcStatus TcTranslateSystemError(int error)
{
    switch (error) {
    case 0:
        return tTcStatus::Success;
    case ENOSYS: // invalid function
    case ENOTTY:
    case EIO: // general or device failure
    case EBUSY:
    case ERANGE: // data area too small
    case EOVERFLOW:
        return tTcStatus::InternalFault;
    case ENOENT: // file or path not found
    case ENOTDIR:
    case ENODEV:
    case ENXIO:
        return tTcStatus::NotFound;
    case EACCES:
    case EPERM:
        return tTcStatus::Unplugged;
    case ENOMEM:
        return tTcStatus::NoMemory;
    case EBADRQC: // the device does not know the command
        return tTcStatus::BadSequence;
    case ETXTBSY: // sharing violation
        return tTcStatus::AccessDenied;
    case EINVAL: // invalid parameter
    case EFAULT: // invalid access to memory
        return tTcStatus::BadParameter;
    case ECANCELED: // operation aborted
        return tTcStatus::Cancelled;
    case EAGAIN: // insufficient system resources
    case ENFILE:
    case EMFILE:
        return tTcStatus::Resources;
    default:
        return tTcStatus::SystemFailure;
    }
}

tTcStatus TcTranslateSocketError(int error)
{
    switch (error) {
    case EFAULT:
        return tTcStatus::BadParameter;
    case EDESTADDRREQ:
    case EAFNOSUPPORT:
    case EADDRNOTAVAIL:
    case ENETUNREACH:
    case EHOSTUNREACH:
        return tTcStatus::NotFound;
    case ECONNRESET:
    case ECONNREFUSED: // ICMP port unreachable, as Linux reports it
        return tTcStatus::Unreachable;
    default:
        return tTcStatus::Network;
    }
}
