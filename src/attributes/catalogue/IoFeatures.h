// The features of the camera's digital I/O: sync outputs, sync inputs and
// strobes. Each is always built and publishes only the channels the I/O
// inquiry offers; when that inquiry cannot be read it publishes nothing.
#pragma once

#include "attributes/catalogue/CatalogueFeature.h"

class pTcGigEIoFeature : public pTcGigECatalogueFeature {
public:
    using pTcGigECatalogueFeature::pTcGigECatalogueFeature;

protected:
    // The I/O inquiry; false when it cannot be read.
    bool ReadOffered(uint32_t& offered);
};

class cTcGigEFeatureSyncOut : public pTcGigEIoFeature {
public:
    using pTcGigEIoFeature::pTcGigEIoFeature;
    tTcStatus Build(cTcAttributeMap& camera) override;
};

class cTcGigEFeatureSyncIn : public pTcGigEIoFeature {
public:
    using pTcGigEIoFeature::pTcGigEIoFeature;
    tTcStatus Build(cTcAttributeMap& camera) override;
};

class cTcGigEFeatureStrobe : public pTcGigEIoFeature {
public:
    using pTcGigEIoFeature::pTcGigEIoFeature;
    tTcStatus Build(cTcAttributeMap& camera) override;
};

// Sync out, sync in, then strobes; a feature that fails fails the build.
tTcStatus TcBuildIoFeatures(const sTcCatalogueTarget& target);
