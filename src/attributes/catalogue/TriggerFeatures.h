// The trigger features of cameras without the single-trigger model: one
// per trigger the camera offers, each with its source, and where its block
// says so its event and delay; the frame-start trigger also has the
// software trigger.
#pragma once

#include "attributes/Catalogue.h"
#include "attributes/GigEFeature.h"

// What tells one trigger from another: its block and its names.
struct sTcTriggerLayout {
    const char* path;
    uint32_t block;
    bool frameStart;
    const char* mode;
    const char* event;
    const char* delay;
    const char* software; // null: no software trigger
};

class pTcGigETriggerFeature : public pTcGigEFeature {
public:
    // Builds the attributes into the camera's map and the feature's index.
    // The feature must already sit in the camera's feature map, so that
    // attributes that hear it never outlive it.
    tTcStatus Build(cTcAttributeMap& camera);

protected:
    pTcGigETriggerFeature(pTcRegInterface& registers, const sTcTriggerLayout& triggerLayout)
        : pTcGigEFeature(registers), layout(triggerLayout)
    {
    }

private:
    template <class Kind, class... Arguments>
    tTcStatus Publish(cTcAttributeMap& camera, const char* name, Arguments&&... arguments);

    const sTcTriggerLayout& layout;
};

class cTcGigEFeatureFrameStart : public pTcGigETriggerFeature {
public:
    explicit cTcGigEFeatureFrameStart(pTcRegInterface& registers);
};

class cTcGigEFeatureAcquiStart : public pTcGigETriggerFeature {
public:
    explicit cTcGigEFeatureAcquiStart(pTcRegInterface& registers);
};

class cTcGigEFeatureAcquiEnd : public pTcGigETriggerFeature {
public:
    explicit cTcGigEFeatureAcquiEnd(pTcRegInterface& registers);
};

// The recorder trigger.
class cTcGigEFeatureAcquiEvent : public pTcGigETriggerFeature {
public:
    explicit cTcGigEFeatureAcquiEvent(pTcRegInterface& registers);
};

// Nothing on single-trigger cameras; a failing read of the acquisition
// inquiry fails the build.
tTcStatus TcBuildTriggerFeatures(const sTcCatalogueTarget& target);
