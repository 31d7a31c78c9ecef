#include "api/CameraCall.h"

cTcCameraHold::cTcCameraHold(hTcCamera heldHandle) : handle(heldHandle)
{
    cTcLibrary& library = TcLibrary();
    if (!library.IsReady()) {
        refusal = TcErrBadSequence;
        return;
    }
    if (library.Handles().Acquire(handle, camera) != 0)
        refusal = TcErrBadHandle;
}

cTcCameraHold::~cTcCameraHold()
{
    if (!camera)
        return;
    TcLibrary().Handles().Release(handle);
}
