// Library-wide state: one instance per loaded library, constructed at load
// and torn down at unload (which uninitialises first).
#pragma once

#include <atomic>
#include <mutex>

#include "api/CameraManager.h"
#include "api/HandleMap.h"

class cTcLibrary {
public:
    cTcLibrary() = default;
    ~cTcLibrary();

    cTcLibrary(const cTcLibrary&) = delete;
    cTcLibrary& operator=(const cTcLibrary&) = delete;

    tTcStatus Initialize(bool discovery);
    void UnInitialize();
    bool IsReady() const { return ready.load(std::memory_order_acquire); }

    cTcCameraManager& Manager() { return manager; }
    cTcHandleMap& Handles() { return handles; }

    // The close of one handle, shared by TcCameraClose and UnInitialize.
    tTcStatus CloseCamera(hTcCamera handle);

private:
    void CloseAllCameras();

    std::mutex stateMutex; // one Initialize or UnInitialize at a time
    bool attempted = false;
    std::atomic<bool> ready{false};
    tTcStatus initResult = 0;
    int librarySocket = -1;
    cTcCameraManager manager;
    cTcHandleMap handles;
};

cTcLibrary& TcLibrary();
