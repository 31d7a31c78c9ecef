// The camera's processing and service features: the region its image
// processor measures, continuous processing, stored configurations, the
// lens iris, defect masking and the engineering registers.
#pragma once

#include "attributes/catalogue/CatalogueFeature.h"

class cTcGigEFeatureDSPSubregion : public pTcGigECatalogueFeature {
public:
    using pTcGigECatalogueFeature::pTcGigECatalogueFeature;
    tTcStatus Build(cTcAttributeMap& camera) override;
};

class cTcGigEFeatureDSPContinuous : public pTcGigECatalogueFeature {
public:
    using pTcGigECatalogueFeature::pTcGigECatalogueFeature;
    tTcStatus Build(cTcAttributeMap& camera) override;
};

class cTcGigEFeatureIris : public pTcGigECatalogueFeature {
public:
    using pTcGigECatalogueFeature::pTcGigECatalogueFeature;
    tTcStatus Build(cTcAttributeMap& camera) override;
};

// Each mask where its own inquiry bit offers it.
class cTcGigEFeatureDefectMask : public pTcGigECatalogueFeature {
public:
    using pTcGigECatalogueFeature::pTcGigECatalogueFeature;
    tTcStatus Build(cTcAttributeMap& camera) override;
};

class cTcGigEFeatureEngineering : public pTcGigECatalogueFeature {
public:
    using pTcGigECatalogueFeature::pTcGigECatalogueFeature;
    tTcStatus Build(cTcAttributeMap& camera) override;
};

// DSP subregion where its first register can be read, then DSP continuous,
// configuration files, iris, defect mask and engineering where the
// inquiries offer them.
tTcStatus TcBuildDeviceFeatures(const sTcCatalogueTarget& target);
