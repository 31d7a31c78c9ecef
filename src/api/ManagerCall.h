// Calls that reach the camera manager: readiness test, the manager lock
// around the operation, status folding.
#pragma once

#include <new>

#include "api/Library.h"
#include "api/StatusFold.h"

template <class Operation>
tTcStatus TcManagerCallInternal(Operation&& operation)
{
    cTcLibrary& library = TcLibrary();
    if (!library.IsReady())
        return TcErrBadSequence;
    cTcLockGuard guard(library.Manager());
    try {
        return operation(library.Manager());
    } catch (const std::bad_alloc&) {
        return TcIntNoMemory;
    }
}

template <class Operation>
eTcError TcManagerCall(Operation&& operation)
{
    return TcFold(TcManagerCallInternal(operation));
}
