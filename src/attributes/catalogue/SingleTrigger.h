// The one trigger of cameras with the single-trigger model
// ("/Acquisition/Trigger"). Every value here is judged by the trigger
// validity bit of the acquisition status register.
#pragma once

#include "attributes/gige/Commands.h"
#include "attributes/gige/GenericEnum.h"
#include "attributes/gige/GenericUint.h"

// "TriggerMode": the sources the camera's trigger inquiry offers.
class cTcGigEAttrTriggerMode : public pTcGigEAttrGenericEnum {
public:
    explicit cTcGigEAttrTriggerMode(pTcRegInterface& registers);
};

// "SoftwareTrigger": writes 1; the camera takes it whenever it likes.
class cTcGigEAttrSoftwareTriggerOLD : public cTcGigEAttrCommandValue {
public:
    explicit cTcGigEAttrSoftwareTriggerOLD(pTcRegInterface& registers);
};

// "ExternalTriggerEvent": the edge or level of the external input.
class cTcGigEAttrExternalTriggerEvent : public pTcGigEAttrGenericEnum {
public:
    explicit cTcGigEAttrExternalTriggerEvent(pTcRegInterface& registers);
};

// "ExternalTriggerDelay": up to the maximum the camera states.
class cTcGigEAttrExternalTriggerDelay : public pTcGigEAttrGenericUint {
public:
    explicit cTcGigEAttrExternalTriggerDelay(pTcRegInterface& registers);
};
