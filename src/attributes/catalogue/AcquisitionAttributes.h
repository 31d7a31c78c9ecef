// The attributes that start, stop and shape acquisition ("/Acquisition").
#pragma once

#include "attributes/gige/Commands.h"
#include "attributes/gige/GenericEnum.h"
#include "attributes/gige/GenericUint.h"

// "AcquisitionMode": the modes the camera's mode inquiry offers.
class cTcGigEAttrAcquisitionMode : public pTcGigEAttrGenericEnum {
public:
    explicit cTcGigEAttrAcquisitionMode(pTcRegInterface& registers);
};

// Where start and stop go. Cameras that lack the command inquiry take them
// in the mode register, whose writes the camera may refuse while the
// trigger setup is invalid: only there do they report validity.
struct sTcAcquisitionCommandTarget {
    pTcRegInterface& registers;
    bool commandRegister; // the command inquiry could be read
};

// "AcquisitionStart": 1 to the command register (or the mode register).
class cTcGigEAttrAcquisitionStart : public cTcGigEAttrCommandValue {
public:
    explicit cTcGigEAttrAcquisitionStart(const sTcAcquisitionCommandTarget& target);
};

// "AcquisitionStop": 0 to the command register (or the mode register).
class cTcGigEAttrAcquisitionStop : public cTcGigEAttrCommandValue {
public:
    explicit cTcGigEAttrAcquisitionStop(const sTcAcquisitionCommandTarget& target);
};

// "AcquisitionAbort": 2 to the command register; only cameras that offer it.
class cTcGigEAttrAcquisitionAbort : public cTcGigEAttrCommandValue {
public:
    explicit cTcGigEAttrAcquisitionAbort(pTcRegInterface& registers);
};

// "AcquisitionFrameCount": frames of a multi-frame or recorder run.
class cTcGigEAttrAcquisitionFrameCount : public pTcGigEAttrGenericUint {
public:
    explicit cTcGigEAttrAcquisitionFrameCount(pTcRegInterface& registers);
};

// "RecorderPreEventCount": frames the recorder keeps from before its event.
class cTcGigEAttrRecorderPreEventCount : public pTcGigEAttrGenericUint {
public:
    explicit cTcGigEAttrRecorderPreEventCount(pTcRegInterface& registers);
};
