#include "api/Library.h"

#include <netinet/in.h>
#include <sys/socket.h>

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
    cTcGuard guard(stateMutex);
    if (attempted)
        return TcErrInternalFault;
    initResult = 0;
    // The library's own socket: also proves the network layer is there.
    librarySocket.reset(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP));
    tTcStatus result = librarySocket ? 0 : TcIntNetwork;
    if (result == 0)
        result = manager.Status();
    if (result == 0)
        result = handles.Status();
    if (result == 0)
        result = manager.Start(discovery);
    initResult = result;
    {
        cTcGuard admission(admissionMutex);
        ready.store(result == 0, std::memory_order_release);
    }
    attempted = true;
    return result;
}

cTcLibrary::Admission::Admission(cTcLibrary& owner) : library(owner)
{
    cTcGuard guard(library.admissionMutex);
    if (!library.IsReady())
        return;
    ++library.admitted;
    admitted = true;
}

cTcLibrary::Admission::~Admission()
{
    if (!admitted)
        return;
    cTcGuard guard(library.admissionMutex);
    if (--library.admitted == 0)
        library.admittedLeft.notify_all();
}

void cTcLibrary::WaitForAdmittedCalls()
{
    cTcWaitGuard guard(admissionMutex);
    while (admitted != 0)
        admittedLeft.wait(guard);
}

void cTcLibrary::UnInitialize()
{
    cTcGuard guard(stateMutex);
    if (!attempted)
        return;
    // New calls see the library as stopped. Opens and seeks already inside
    // finish first (a seek is cut short), so no camera object is freed under
    // them and no handle appears after the close below.
    {
        cTcGuard admission(admissionMutex);
        ready.store(false, std::memory_order_release);
    }
    if (manager.Status() == 0 && initResult == 0)
        manager.AbortWaits();
    WaitForAdmittedCalls();
    CloseAllCameras();
    if (manager.Status() == 0 && initResult == 0)
        initResult = manager.Stop();
    librarySocket.reset();
    attempted = false;
}

void cTcLibrary::CloseAllCameras()
{
    for (hTcCamera handle : handles.OpenHandles())
        CloseCamera(handle);
}

tTcStatus cTcLibrary::CloseCamera(hTcCamera handle)
{
    pTcCamera* camera = nullptr;
    if (handles.Acquire(handle, camera) != 0)
        return TcErrBadHandle;
    bool fromFrameCallback = camera->IsFrameCallbackThread();
    handles.Release(handle);
    if (fromFrameCallback) {
        // A close waits for the frame callbacks to finish: not from inside one.
        Report("Deadlock!  You cannot call this Tessra function from your frame callback.");
        return TcErrBadSequence;
    }
    if (handles.BeginRemove(handle, camera) != 0)
        return TcErrBadHandle;
    auto clearQueue = [](pTcCamera& held) { return held.QueueClear(); };
    // Cancel queued frames first, so a call blocked waiting for one returns
    // and the wait below ends.
    camera->Locked(clearQueue);
    handles.FinishRemove(handle);
    camera->Locked(clearQueue);
    camera->WaitDrained();
    camera->Locked([](pTcCamera& held) { return held.Close(); });
    manager.ReleaseCamera(camera->UniqueId());
    return 0;
}
