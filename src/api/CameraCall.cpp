/*
 * Holds a camera handle for one call: the constructor acquires it or sets a refusal, and the
 * destructor releases it only when a camera was set.
 */
#include "api/CameraCall.h"

cTcCameraHold::cTcCameraHold(hTcCamera heldHandle) : handle(heldHandle)
{
    cTcLibrary& library = TcLibrary();
    if (!library.IsReady()) {
        refusal = tTcStatus::BadSequence;
        return;
    }
    if (library.Handles().Acquire(handle, camera).Failed())
        refusal = tTcStatus::BadHandle;
}

cTcCameraHold::~cTcCameraHold()
{
    if (!camera)
        return;
    TcLibrary().Handles().Release(handle);
}
