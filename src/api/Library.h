// Library-wide state: one instance per loaded library, constructed at load
// and torn down at unload (which uninitialises first).
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "api/CameraManager.h"
#include "api/HandleMap.h"
#include "core/UniqueFd.h"

class cTcLibrary {
public:
    cTcLibrary() = default;
    ~cTcLibrary();

    cTcLibrary(const cTcLibrary&) = delete;
    cTcLibrary& operator=(const cTcLibrary&) = delete;

    tTcStatus Initialize(bool discovery);
    void UnInitialize();
    bool IsReady() const { return ready.load(std::memory_order_acquire); }

    // A call that may create camera objects, sessions or wait on the network
    // is admitted while the library is ready; UnInitialize waits until every
    // admitted call has left before it closes cameras and stops.
    class Admission {
    public:
        explicit Admission(cTcLibrary& library);
        ~Admission();
        Admission(const Admission&) = delete;
        Admission& operator=(const Admission&) = delete;
        bool Admitted() const { return admitted; }

    private:
        cTcLibrary& library;
        bool admitted = false;
    };

    cTcCameraManager& Manager() { return manager; }
    cTcHandleMap& Handles() { return handles; }

    // The close of one handle, shared by TcCameraClose and UnInitialize.
    tTcStatus CloseCamera(hTcCamera handle);

private:
    void CloseAllCameras();
    void WaitForAdmittedCalls();

    cTcMutex stateMutex{{"library state", eTcLockLevel::LibraryState}};
    bool attempted TC_GUARDED_BY(stateMutex) = false;
    std::atomic<bool> ready{false};
    // Guards ready's changes and admitted.
    cTcMutex admissionMutex{{"admission", eTcLockLevel::Admission}};
    std::condition_variable_any admittedLeft;
    uint32_t admitted TC_GUARDED_BY(admissionMutex) = 0;
    tTcStatus initResult TC_GUARDED_BY(stateMutex) = tTcStatus::Success;
    cTcUniqueFd librarySocket TC_GUARDED_BY(stateMutex);
    cTcCameraManager manager;
    cTcHandleMap handles;
};

cTcLibrary& TcLibrary();
