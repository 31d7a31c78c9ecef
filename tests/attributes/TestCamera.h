// A camera with a catalogue and no network: its open builds whatever the
// test puts in `groups`, and the test plays the session's news of loss and
// return.
#pragma once

#include <functional>
#include <memory>

#include "api/CatalogueCamera.h"
#include "api/Library.h"

namespace tctest {

class TestCamera : public pTcCatalogueCamera {
public:
    using tGroups = std::function<tTcStatus(cTcAttributeMap&, cTcFeatureMap&)>;

    explicit TestCamera(uint32_t uniqueId = 0x00C0FE) : pTcCatalogueCamera(uniqueId) {}

    tTcStatus Open(uint32_t access) override
    {
        CheckLocked();
        return AfterOpen(tTcStatus::Success, access);
    }
    tTcStatus Close() override { return tTcStatus::Success; }

    // Opens under the camera lock, as the open export does.
    tTcStatus OpenLocked(uint32_t access)
    {
        return Locked([&](pTcCamera& camera) { return camera.Open(access); });
    }

    // Enters the camera into the handle map of an initialised library.
    hTcCamera Register()
    {
        hTcCamera handle = nullptr;
        if (TcLibrary().Handles().Add(UniqueId(), this, handle).Failed())
            return nullptr;
        return handle;
    }

    tGroups groups;
    bool groupsBuilt = false;

protected:
    tTcStatus BuildGroups() override
    {
        groupsBuilt = true;
        return groups ? groups(Attributes(), Features()) : tTcStatus::Success;
    }
};

// Adds an attribute the way a group builder does.
template <class Kind, class... Arguments>
tTcStatus AddTo(cTcAttributeMap& map, const char* name, Arguments&&... arguments)
{
    return map.Adopt(name, std::make_unique<Kind>(std::forward<Arguments>(arguments)...));
}

} // namespace tctest
