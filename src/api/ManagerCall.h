// Calls that reach the camera manager: readiness test, an admission that
// UnInitialize waits for, status folding. The bus manager guards its own
// tables, and nothing here holds a lock while it waits for a camera or a
// seek, so one slow camera never holds up calls about another.
#pragma once

#include <initializer_list>
#include <new>

#include "api/ExportArguments.h"
#include "api/Library.h"
#include "api/StatusFold.h"

template <class Operation>
tTcStatus TcManagerCallInternal(Operation&& operation)
{
    cTcLibrary& library = TcLibrary();
    cTcLibrary::Admission admission(library);
    if (!admission.Admitted())
        return tTcStatus::BadSequence;
    try {
        return operation(library.Manager());
    } catch (const std::bad_alloc&) {
        return tTcStatus::NoMemory;
    }
}

template <class Operation>
eTcError TcManagerCall(Operation&& operation)
{
    return TcFold(TcManagerCallInternal(operation));
}

// The same for an export with pointer arguments it cannot do without: after
// the readiness test, BadParameter when one of them is null.
template <class Operation>
eTcError TcManagerCall(std::initializer_list<const void*> needed, Operation&& operation)
{
    return TcFold(TcManagerCallInternal([&](cTcCameraManager& manager) -> tTcStatus {
        return TcAllPresent(needed) ? operation(manager) : tTcStatus::BadParameter;
    }));
}
