#include "api/Library.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "api/StatusFold.h"
#include "core/Trace.h"

namespace {

// Constructed when the shared object is loaded, destroyed when it is unloaded.
cTcLibrary library;

} // namespace

cTcLibrary& TcLibrary()
{
    return library;
}

cTcLibrary::~cTcLibrary()
{
    UnInitialize();
}

tTcStatus cTcLibrary::Initialize(bool discovery)
{
    std::lock_guard guard(stateMutex);
    if (attempted)
        return TcErrInternalFault;
    initResult = 0;
    // The library's own socket: also proves the network layer is there.
    librarySocket = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    tTcStatus result = librarySocket < 0 ? TcIntNetwork : 0;
    if (result == 0)
        result = manager.Status();
    if (result == 0)
        result = handles.Status();
    if (result == 0)
        result = manager.Start(discovery);
    initResult = result;
    ready.store(result == 0, std::memory_order_release);
    attempted = true;
    return result;
}

void cTcLibrary::UnInitialize()
{
    std::lock_guard guard(stateMutex);
    if (!attempted)
        return;
    // New calls see the library as stopped; calls already inside finish
    // before their camera closes.
    ready.store(false, std::memory_order_release);
    CloseAllCameras();
    if (manager.Status() == 0 && initResult == 0) {
        cTcLockGuard managerGuard(manager);
        initResult = manager.Stop();
    }
    if (librarySocket >= 0)
        close(librarySocket);
    librarySocket = -1;
    attempted = false;
}

void cTcLibrary::CloseAllCameras()
{
    std::vector<hTcCamera> open;
    {
        cTcLockGuard guard(handles);
        open = handles.OpenHandles();
    }
    for (hTcCamera handle : open)
        CloseCamera(handle);
}

tTcStatus cTcLibrary::CloseCamera(hTcCamera handle)
{
    pTcCamera* camera = nullptr;
    {
        cTcLockGuard guard(handles);
        if (handles.Acquire(handle, camera) != 0)
            return TcErrBadHandle;
    }
    bool fromFrameCallback = camera->IsFrameCallbackThread();
    {
        cTcLockGuard guard(handles);
        handles.Release(handle);
    }
    if (fromFrameCallback) {
        // A close waits for the frame callbacks to finish: not from inside one.
        Report("Deadlock!  You cannot call this Tessra function from your frame callback.");
        return TcErrBadSequence;
    }
    {
        cTcLockGuard guard(handles);
        if (handles.BeginRemove(handle, camera) != 0)
            return TcErrBadHandle;
    }
    // Cancel queued frames first, so a call blocked waiting for one returns
    // and the wait below ends.
    {
        cTcLockGuard guard(*camera);
        camera->QueueClear();
    }
    {
        cTcLockGuard guard(handles);
        handles.FinishRemove(handle);
    }
    {
        cTcLockGuard guard(*camera);
        camera->QueueClear();
    }
    camera->WaitDrained();
    {
        cTcLockGuard guard(*camera);
        camera->Close();
    }
    uint32_t uniqueId = camera->UniqueId();
    cTcLockGuard guard(manager);
    manager.ReleaseCamera(uniqueId);
    return 0;
}
