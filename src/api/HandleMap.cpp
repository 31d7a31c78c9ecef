/*
 * Keeps two maps in step under one lock: byHandle owns the records, and byId leads from a camera's
 * id to its handle. Calls pair Acquire with Release around their use of the camera, while a closer
 * runs BeginRemove and then FinishRemove. The camera pointers are borrowed and never deleted here.
 */
#include "api/HandleMap.h"

#include <new>

#include "core/Trace.h"

cTcHandleMap::~cTcHandleMap() = default;

cTcHandleMap::Record* cTcHandleMap::Find(hTcCamera handle)
{
    auto found = byHandle.find(reinterpret_cast<uintptr_t>(handle));
    return found == byHandle.end() ? nullptr : found->second.get();
}

tTcStatus cTcHandleMap::Add(uint32_t uniqueId, pTcCamera* camera, hTcCamera& added)
{
    cTcLockGuard guard(*this);
    if (byId.count(uniqueId) != 0)
        return tTcStatus::AlreadyExists;
    try {
        auto record = std::make_unique<Record>();
        // Checked before either map changes, so a failed event leaves nothing to undo.
        if (record->released.Status().Failed())
            return record->released.Status();
        record->camera = camera;
        record->uniqueId = uniqueId;
        record->released.Set();
        // Handles count up from 1, so none equals the null that HandleOf answers. The counter
        // moves on only after both inserts succeed.
        uintptr_t handle = lastHandle + 1;
        byHandle.emplace(handle, std::move(record));
        try {
            byId.emplace(uniqueId, handle);
        } catch (const std::bad_alloc&) {
            byHandle.erase(handle); // leave nothing behind
            throw;
        }
        lastHandle = handle;
        added = reinterpret_cast<hTcCamera>(handle);
    } catch (const std::bad_alloc&) {
        return tTcStatus::NoMemory;
    }
    return tTcStatus::Success;
}

// A closing handle is still answered until FinishRemove erases it; Acquire is what refuses it.
hTcCamera cTcHandleMap::HandleOf(uint32_t uniqueId)
{
    cTcLockGuard guard(*this);
    auto found = byId.find(uniqueId);
    return found == byId.end() ? nullptr : reinterpret_cast<hTcCamera>(found->second);
}

tTcStatus cTcHandleMap::Acquire(hTcCamera handle, pTcCamera*& camera)
{
    cTcLockGuard guard(*this);
    Record* record = Find(handle);
    if (!record)
        return tTcStatus::NotFound;
    if (!record->camera)
        return tTcStatus::WrongType;
    if (record->closing)
        return tTcStatus::NotFound;
    // Only the step from 0 to 1 resets the event. With two holds, the count falls 2, 1, 0 and only
    // the last Release sets it again.
    if (record->inFlight == 0)
        record->released.Reset();
    ++record->inFlight;
    camera = record->camera;
    return tTcStatus::Success;
}

// An unknown handle or a count already at 0 is ignored, so the count cannot wrap.
void cTcHandleMap::Release(hTcCamera handle)
{
    cTcLockGuard guard(*this);
    // An acquired handle stays until its last holder releases it.
    if (Record* record = Find(handle); record && record->inFlight > 0 && --record->inFlight == 0)
        record->released.Set();
}

tTcStatus cTcHandleMap::BeginRemove(hTcCamera handle, pTcCamera*& camera)
{
    cTcLockGuard guard(*this);
    Record* record = Find(handle);
    if (!record || record->closing)
        return tTcStatus::NotFound;
    if (!record->camera)
        return tTcStatus::WrongType;
    // From here Acquire refuses the handle, so inFlight can only fall and the wait in FinishRemove
    // is not prolonged by new calls.
    record->closing = true;
    camera = record->camera;
    return tTcStatus::Success;
}

tTcStatus cTcHandleMap::FinishRemove(hTcCamera handle)
{
    cTcLockGuard guard(*this);
    Record* record = Find(handle);
    if (!record || !record->closing)
        return tTcStatus::NotFound;
    // Only the closer that marked the record removes it, so it stays valid
    // while we wait without the lock.
    if (record->inFlight != 0)
        TcUnlocked(*this, [record] { record->released.Wait(0).Ignore(); }); // until set
    // The id is read from the record, so this comes before the erase that destroys it.
    byId.erase(record->uniqueId);
    byHandle.erase(reinterpret_cast<uintptr_t>(handle));
    return tTcStatus::Success;
}

// The list is a snapshot: another thread may close a handle in it before the caller gets there.
std::vector<hTcCamera> cTcHandleMap::OpenHandles()
{
    cTcLockGuard guard(*this);
    std::vector<hTcCamera> handles;
    for (const auto& [handle, record] : byHandle)
        if (!record->closing)
            handles.push_back(reinterpret_cast<hTcCamera>(handle));
    return handles;
}
