// The features of the camera's digital I/O: sync outputs, sync inputs and
// strobes. Each is always built and publishes only the channels the I/O
// inquiry offers; when that inquiry cannot be read it publishes nothing.
#pragma once

#include <memory>
#include <vector>

#include "attributes/Catalogue.h"
#include "attributes/GigEFeature.h"

class pTcGigEIoFeature : public pTcGigEFeature {
public:
    // Builds the attributes into the camera's map and the feature's index.
    // The feature must already sit in the camera's feature map, so that
    // attributes that hear it never outlive it.
    virtual tTcStatus Build(cTcAttributeMap& camera) = 0;

protected:
    explicit pTcGigEIoFeature(pTcRegInterface& registers) : pTcGigEFeature(registers) {}

    struct Built {
        const char* name;
        std::unique_ptr<pTcAttribute> attribute;
    };

    // Constructs one attribute and keeps it for publishing; its failed
    // construction is answered.
    template <class Kind, class... Arguments>
    tTcStatus Make(std::vector<Built>& built, const char* name, Arguments&&... arguments);
    // Hands the attributes to the camera's map in the order given and files
    // each in the feature's index.
    tTcStatus Publish(cTcAttributeMap& camera, std::vector<Built>& built);
    // The I/O inquiry; false when it cannot be read.
    bool ReadOffered(uint32_t& offered);
};

class cTcGigEFeatureSyncOut : public pTcGigEIoFeature {
public:
    explicit cTcGigEFeatureSyncOut(pTcRegInterface& registers) : pTcGigEIoFeature(registers) {}
    tTcStatus Build(cTcAttributeMap& camera) override;
};

class cTcGigEFeatureSyncIn : public pTcGigEIoFeature {
public:
    explicit cTcGigEFeatureSyncIn(pTcRegInterface& registers) : pTcGigEIoFeature(registers) {}
    tTcStatus Build(cTcAttributeMap& camera) override;
};

class cTcGigEFeatureStrobe : public pTcGigEIoFeature {
public:
    explicit cTcGigEFeatureStrobe(pTcRegInterface& registers) : pTcGigEIoFeature(registers) {}
    tTcStatus Build(cTcAttributeMap& camera) override;
};

// Sync out, sync in, then strobes; a feature that fails fails the build.
tTcStatus TcBuildIoFeatures(const sTcCatalogueTarget& target);
