// Turns open camera objects into the handles applications hold, and counts
// the calls in flight on each handle so that a close can wait for them.
// Every operation takes the handle map's lock itself; FinishRemove releases
// it while it waits. Callers hold no lock of a higher level.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "api/Camera.h"
#include "core/Event.h"
#include "core/Locker.h"

class cTcHandleMap : private cTcLocker {
public:
    cTcHandleMap() : cTcLocker({"handle map", eTcLockLevel::HandleMap}) {}
    ~cTcHandleMap() override;

    using cTcLocker::Status;

    // AlreadyExists when the id has a handle already; NoMemory when
    // allocation fails. The new handle goes to handle.
    tTcStatus Add(uint32_t uniqueId, pTcCamera* camera, hTcCamera& handle);
    // nullptr when the id has no handle.
    hTcCamera HandleOf(uint32_t uniqueId);
    // Takes a hold: NotFound for an unknown or closing handle, WrongType for an empty one.
    tTcStatus Acquire(hTcCamera handle, pTcCamera*& camera);
    void Release(hTcCamera handle);

    // A close in two steps, so that between them the closer can cancel what
    // keeps calls in flight blocked. BeginRemove marks the handle closing (new
    // calls get NotFound) and returns its camera: NotFound when unknown or already closing,
    // WrongType when empty. FinishRemove waits, without limit and with the lock
    // released, until no call holds the handle, then forgets it.
    tTcStatus BeginRemove(hTcCamera handle, pTcCamera*& camera);
    tTcStatus FinishRemove(hTcCamera handle);

    // Every handle that is open and not closing.
    std::vector<hTcCamera> OpenHandles();

private:
    struct Record {
        bool closing = false;
        uint32_t inFlight = 0;
        cTcEvent released; // set while inFlight is 0
        pTcCamera* camera = nullptr;
        uint32_t uniqueId = 0;
    };
    Record* Find(hTcCamera handle) TC_REQUIRES(TC_OWN_LOCK);

    std::map<uint32_t, uintptr_t> byId TC_GUARDED_BY(TC_OWN_LOCK);
    std::map<uintptr_t, std::unique_ptr<Record>> byHandle TC_GUARDED_BY(TC_OWN_LOCK);
    uintptr_t lastHandle TC_GUARDED_BY(TC_OWN_LOCK) = 0; // handle values are never reused
};
