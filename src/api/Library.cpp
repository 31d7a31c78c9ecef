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
        return tTcStatus::InternalFault;
    initResult = tTcStatus::Success;
    // The library's own socket: also proves the network layer is there.
    librarySocket.reset(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP));
    tTcStatus result = librarySocket ? tTcStatus::Success : tTcStatus::Network;
    if (result.Ok())
        result = manager.Status();
    if (result.Ok())
        result = handles.Status();
    if (result.Ok())
        result = manager.Start(discovery);
    initResult = result;
    {
        cTcGuard admission(admissionMutex);
        ready.store(result.Ok(), std::memory_order_release);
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
    if (manager.Status().Ok() && initResult.Ok())
        manager.AbortWaits();
    WaitForAdmittedCalls();
    CloseAllCameras();
    if (manager.Status().Ok() && initResult.Ok())
        initResult = manager.Stop();
    librarySocket.reset();
    attempted = false;
}

void cTcLibrary::CloseAllCameras()
{
    for (hTcCamera handle : handles.OpenHandles())
        CloseCamera(handle).Ignore(); // one closed meanwhile is closed all the same
}

tTcStatus cTcLibrary::CloseCamera(hTcCamera handle)
{
    pTcCamera* camera = nullptr;
    if (handles.Acquire(handle, camera).Failed())
        return tTcStatus::BadHandle;
    bool fromFrameCallback = camera->IsFrameCallbackThread();
    handles.Release(handle);
    if (fromFrameCallback) {
        // A close waits for the frame callbacks to finish: not from inside one.
        Report("Deadlock!  You cannot call this Tessra function from your frame callback.");
        return tTcStatus::BadSequence;
    }
    if (handles.BeginRemove(handle, camera).Failed())
        return tTcStatus::BadHandle;
    auto clearQueue = [](pTcCamera& held) { return held.QueueClear(); };
    // Cancel queued frames first, so a call blocked waiting for one returns
    // and the wait below ends.
    // A close goes through to the end whatever a step answers: the handle
    // is gone once it returns.
    camera->Locked(clearQueue).Ignore();
    handles.FinishRemove(handle).Ignore(); // only this closer marked it
    // No call on the handle is in flight now, so no registration with it
    // can be under way: the camera's events no longer name it.
    manager.EndEventRegistrations(camera->UniqueId(), handle);
    camera->Locked(clearQueue).Ignore();
    camera->WaitDrained();
    camera->Locked([](pTcCamera& held) { return held.Close(); }).Ignore();
    manager.ReleaseCamera(camera->UniqueId()).Ignore();
    return tTcStatus::Success;
}
