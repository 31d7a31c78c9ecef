// The camera's stored configurations: which one it loads at power-up,
// which one is selected, and commands that save the current settings into
// the selected one or load it. Loading changes any setting, so every
// cached value is forgotten; the factory configuration cannot be saved.
#pragma once

#include "attributes/catalogue/ModeFeature.h"
#include "attributes/gige/Commands.h"

// Loads the selected configuration; on success the camera's attributes
// forget their cached values.
class cTcGigEAttrConfigFileLoad : public cTcGigEAttrCommandField {
public:
    explicit cTcGigEAttrConfigFileLoad(pTcRegInterface& registers);
    tTcStatus Run() override;
};

class cTcGigEFeatureConfigFile : public pTcGigEModeFeature {
public:
    explicit cTcGigEFeatureConfigFile(pTcRegInterface& registers)
        : pTcGigEModeFeature(registers, "ConfigFileIndex")
    {
    }
    tTcStatus Build(cTcAttributeMap& camera) override;

    // "Factory" and the slots "1" to "8".
    static constexpr uint32_t MaxEntries = 9;

private:
    void React(pTcAttribute& index, const char* entry) override;
};
