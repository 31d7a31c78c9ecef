// The uniform per-camera call: readiness test, a hold on the handle, the
// camera lock around the operation, release, status folding. Nothing throws
// across the export boundary: an allocation failure becomes 1003.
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

    // 0, or the public status the call returns at once (5 or 3).
    eTcError Refusal() const { return refusal; }
    pTcCamera& Camera() const { return *camera; }

private:
    hTcCamera handle;
    pTcCamera* camera = nullptr;
    eTcError refusal = TcErrNone;
};

// Runs operation(camera) under the camera lock and returns the internal code.
template <class Operation>
tTcStatus TcLockedCall(pTcCamera& camera, Operation&& operation)
{
    try {
        return camera.Locked(operation);
    } catch (const std::bad_alloc&) {
        return TcIntNoMemory;
    }
}

template <class Operation>
eTcError TcCameraCall(hTcCamera handle, Operation&& operation)
{
    cTcCameraHold hold(handle);
    if (hold.Refusal() != TcErrNone)
        return hold.Refusal();
    return TcFold(TcLockedCall(hold.Camera(), operation));
}

// The same for an export with pointer arguments it cannot do without: after
// the refusals, 4 when one of them is null.
template <class Operation>
eTcError TcCameraCall(hTcCamera handle, std::initializer_list<const void*> needed,
                      Operation&& operation)
{
    cTcCameraHold hold(handle);
    if (hold.Refusal() != TcErrNone)
        return hold.Refusal();
    if (!TcAllPresent(needed))
        return TcErrBadParameter;
    return TcFold(TcLockedCall(hold.Camera(), operation));
}
