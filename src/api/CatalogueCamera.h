// A camera with an attribute catalogue: the attribute and feature maps, the
// connected state, the build that runs after an open, and the camera side
// of every attribute export. The checks run in one order: connection (for
// the operations that need it), name, availability, then the attribute's
// own checks.
//
// Every operation runs under the camera lock (through Locked); the maps
// and attributes take no locks of their own.
#pragma once

#include <atomic>
#include <vector>

#include "api/Camera.h"
#include "attributes/AttributeMap.h"
#include "attributes/FeatureMap.h"

// Flag of an open's access word: open without building the catalogue (the
// IP configuration calls use it).
inline constexpr uint32_t kTcAccessNoCatalogue = 0x08;

// The event kind after which every attribute forgets its cached value.
inline constexpr uint32_t kTcEventInvalidateAll = 255;

class pTcCatalogueCamera : public pTcCamera {
public:
    explicit pTcCatalogueCamera(uint32_t uniqueId);
    ~pTcCatalogueCamera() override;

    bool IsConnected() const override { return connected; }

    tTcStatus AttrList(const char* const*& names, uint32_t& count) override;
    bool AttrExists(const char* name) override;
    tTcStatus AttrInfo(const char* name, sTcAttrInfo& info) override;
    tTcStatus AttrIsAvailable(const char* name, bool& available) override;
    tTcStatus AttrIsValid(const char* name, bool& valid) override;
    tTcStatus AttrRangeEnum(const char* name, std::string& text) override;
    tTcStatus AttrRangeUint32(const char* name, uint32_t& min, uint32_t& max) override;
    tTcStatus AttrRangeFloat32(const char* name, float& min, float& max) override;
    tTcStatus CommandRun(const char* name) override;
    tTcStatus AttrEnumGet(const char* name, std::string& text) override;
    tTcStatus AttrEnumSet(const char* name, const char* text) override;
    tTcStatus AttrUint32Get(const char* name, uint32_t& value) override;
    tTcStatus AttrUint32Set(const char* name, uint32_t value) override;
    tTcStatus AttrFloat32Get(const char* name, float& value) override;
    tTcStatus AttrFloat32Set(const char* name, float value) override;

    // Under the camera lock: for kTcEventInvalidateAll every attribute's
    // Invalidate runs; other kinds do nothing.
    void Invalidate(uint32_t kind);

    // From the session's threads, without the camera lock.
    void OnLost() { connected = false; }
    // The attributes hear of the return (OnOpen) at the next operation on
    // a named attribute, under the camera lock: the session's threads may
    // not take it.
    void OnBack();

    // Writes the debug line when the camera lock is not held.
    void CheckLocked() const;

protected:
    // Completes a successful open: builds the catalogue unless the access
    // word asks for none. A failed build fails the open.
    tTcStatus AfterOpen(tTcStatus result, uint32_t access);

    // Adds the camera's attributes and features to the maps.
    virtual tTcStatus BuildGroups() = 0;

    cTcAttributeMap& Attributes() { return attributes; }
    cTcFeatureMap& Features() { return features; }

private:
    // What an operation needs besides a known name.
    enum Needs : uint32_t { kNeedsNothing = 0, kNeedsLink = 1, kNeedsAvailable = 2 };

    tTcStatus BuildCatalogue(uint32_t access);
    // Calls visit on every attribute in map order until one fails.
    template <class Visit>
    tTcStatus Walk(Visit&& visit);
    // The OnOpen walk owed since the camera came back.
    void CatchUp();
    // The attribute an operation acts on, after the checks that come before
    // the attribute's own.
    tTcStatus Lookup(const char* name, uint32_t needs, pTcAttribute*& attribute);

    // Destroyed in reverse: the name list, the features, then the attributes.
    cTcAttributeMap attributes{true};
    cTcFeatureMap features;
    // TcAttrList's answer, built once, ending in a null entry.
    std::vector<const char*> names;
    std::atomic<bool> connected{true};
    std::atomic<bool> backPending{false};
};
