// The uniform per-camera call: readiness test, a hold on the handle, the
// camera lock around the operation, release, status folding. Nothing throws
// across the export boundary: an allocation failure becomes NoMemory.
#pragma once

#include <initializer_list>
#include <new>

#include "api/ExportArguments.h"
#include "api/Library.h"
#include "api/StatusFold.h"

// A hold on a handle for the duration of one call.
class cTcCameraHold {
public:
    explicit cTcCameraHold(hTcCamera handle);
    ~cTcCameraHold();

    cTcCameraHold(const cTcCameraHold&) = delete;
    cTcCameraHold& operator=(const cTcCameraHold&) = delete;

    // Success, or what the call answers at once: BadSequence when the
    // library is not ready, BadHandle for a handle it does not know.
    tTcStatus Refusal() const { return refusal; }
    pTcCamera& Camera() const { return *camera; }

private:
    hTcCamera handle;
    pTcCamera* camera = nullptr;
    tTcStatus refusal;
};

// Runs operation(camera) under the camera lock and returns the internal code.
template <class Operation>
tTcStatus TcLockedCall(pTcCamera& camera, Operation&& operation)
{
    try {
        return camera.Locked(operation);
    } catch (const std::bad_alloc&) {
        return tTcStatus::NoMemory;
    }
}

template <class Operation>
eTcError TcCameraCall(hTcCamera handle, Operation&& operation)
{
    cTcCameraHold hold(handle);
    if (hold.Refusal().Failed())
        return TcFold(hold.Refusal());
    return TcFold(TcLockedCall(hold.Camera(), operation));
}

// The same for an export with pointer arguments it cannot do without: after
// the refusals, BadParameter when one of them is null.
template <class Operation>
eTcError TcCameraCall(hTcCamera handle, std::initializer_list<const void*> needed,
                      Operation&& operation)
{
    cTcCameraHold hold(handle);
    if (hold.Refusal().Failed())
        return TcFold(hold.Refusal());
    if (!TcAllPresent(needed))
        return TcErrBadParameter;
    return TcFold(TcLockedCall(hold.Camera(), operation));
}
