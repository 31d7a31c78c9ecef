// The stream settings the camera keeps, each built only where its inquiry
// bit offers it: the bandwidth limit, the stream format, holding frames
// back, and how the bandwidth is limited.
#pragma once

#include "attributes/gige/GenericEnum.h"
#include "attributes/gige/GenericUint.h"

// Register 0x11144, up to the camera's limit in 0x11140, which depends on
// the packet size; a limit that cannot be read fails the build.
class cTcGigEAttrStreamBytesPerSeconds : public pTcGigEAttrGenericUint {
public:
    explicit cTcGigEAttrStreamBytesPerSeconds(pTcRegInterface& registers);

    tTcStatus ReloadLimits() override;
    void OnDependencyChanged(uint32_t tag, pTcAttribute& changed) override;
};

class cTcGigEAttrStreamFormat : public pTcGigEAttrGenericEnum {
public:
    explicit cTcGigEAttrStreamFormat(pTcRegInterface& registers);
};

class cTcGigEAttrStreamHold : public pTcGigEAttrGenericEnum {
public:
    explicit cTcGigEAttrStreamHold(pTcRegInterface& registers);
};

class cTcGigEAttrBandwithCtrlMode : public pTcGigEAttrGenericEnum {
public:
    explicit cTcGigEAttrBandwithCtrlMode(pTcRegInterface& registers);
};

// How many frames the camera can hold back.
class cTcGigEAttrStreamHoldCapacity : public pTcGigEAttrGenericUint {
public:
    explicit cTcGigEAttrStreamHoldCapacity(pTcRegInterface& registers);

    static constexpr uint32_t kAddress = 0x11164;
};
