#include "api/CameraCall.h"

cTcCameraHold::cTcCameraHold(hTcCamera heldHandle) : handle(heldHandle)
{
    cTcLibrary& library = TcLibrary();
    if (!library.IsReady()) {
        refusal = TcErrBadSequence;
        return;
    }
    cTcLockGuard guard(library.Handles());
    if (library.Handles().Acquire(handle, camera) != 0)
        refusal = TcErrBadHandle;
}

cTcCameraHold::~cTcCameraHold()
{
    if (!camera)
        return;
    cTcHandleMap& handles = TcLibrary().Handles();
    cTcLockGuard guard(handles);
    handles.Release(handle);
}
