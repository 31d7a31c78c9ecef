// The features that control the image: exposure, gain, white balance and
// offset. Each publishes its automatic-mode settings only where its mode
// offers an automatic mode, and reacts to its mode: values an automatic
// mode drives are read from the camera each time while it runs.
#pragma once

#include "attributes/catalogue/ModeFeature.h"

class cTcGigEFeatureExposure : public pTcGigEModeFeature {
public:
    explicit cTcGigEFeatureExposure(pTcRegInterface& registers)
        : pTcGigEModeFeature(registers, "ExposureMode")
    {
    }
    tTcStatus Build(cTcAttributeMap& camera) override;

private:
    void React(pTcAttribute& mode, const char* entry) override;
};

class cTcGigEFeatureGain : public pTcGigEModeFeature {
public:
    explicit cTcGigEFeatureGain(pTcRegInterface& registers)
        : pTcGigEModeFeature(registers, "GainMode")
    {
    }
    tTcStatus Build(cTcAttributeMap& camera) override;

private:
    void React(pTcAttribute& mode, const char* entry) override;
};

class cTcGigEFeatureWhiteBalance : public pTcGigEModeFeature {
public:
    explicit cTcGigEFeatureWhiteBalance(pTcRegInterface& registers)
        : pTcGigEModeFeature(registers, "WhitebalMode")
    {
    }
    tTcStatus Build(cTcAttributeMap& camera) override;

private:
    void React(pTcAttribute& mode, const char* entry) override;
};

class cTcGigEFeatureOffset : public pTcGigEModeFeature {
public:
    explicit cTcGigEFeatureOffset(pTcRegInterface& registers)
        : pTcGigEModeFeature(registers, "OffsetMode")
    {
    }
    tTcStatus Build(cTcAttributeMap& camera) override;

private:
    void React(pTcAttribute& mode, const char* entry) override;
};

// Reads the controls inquiry (a failing read fails the build), then builds
// exposure, gain, white balance and offset where it offers them.
tTcStatus TcBuildControlFeatures(const sTcCatalogueTarget& target);
