// The attributes of the camera's digital I/O: the levels of the sync inputs
// and outputs, each output's source and polarity, and each strobe's source,
// timing and whether the camera times it.
#pragma once

#include "attributes/gige/GenericEnum.h"
#include "attributes/gige/GenericFlag.h"
#include "attributes/gige/GenericUint.h"

// The channels the I/O inquiry offers, four of each kind.
inline constexpr uint32_t TcRegIoInquiry = 0x15000;
inline constexpr unsigned TcIoChannels = 4;
inline constexpr unsigned TcIoSyncInBit = 0;
inline constexpr unsigned TcIoSyncOutBit = 4;
inline constexpr unsigned TcIoStrobeBit = 8;

// A source held in bits 0 to 30 whose register shares bit 31 with a
// companion flag: a set by name keeps that bit, a get by name ignores it.
// By value the whole register is read and written.
class pTcGigEAttrPolarEnum : public pTcGigEAttrGenericEnum {
public:
    static constexpr uint32_t Polarity = 0x80000000u;
    static constexpr uint8_t PolarityBit = 31;

    tTcStatus SetString(const char* name) override;
    tTcStatus GetString(const char*& name) override;

protected:
    explicit pTcGigEAttrPolarEnum(const sTcGigEPlace& place) : pTcGigEAttrGenericEnum(place) {}
};

// One bit per input, as the camera sees them now.
class cTcGigEAttrSyncInGpiLevel : public pTcGigEAttrGenericUint {
public:
    explicit cTcGigEAttrSyncInGpiLevel(pTcRegInterface& registers);
};

// One bit per output, driven where an output's source is "GPO".
class cTcGigEAttrSyncOutGpoLevel : public pTcGigEAttrGenericUint {
public:
    explicit cTcGigEAttrSyncOutGpoLevel(pTcRegInterface& registers);
};

// Output is 1 to 4. NotFound when the output offers no source.
class cTcGigEAttrSyncOutMode : public pTcGigEAttrPolarEnum {
public:
    cTcGigEAttrSyncOutMode(pTcRegInterface& registers, const char* category, unsigned output);
};

class cTcGigEAttrSyncOutInvert : public pTcGigEAttrGenericFlag {
public:
    cTcGigEAttrSyncOutInvert(pTcRegInterface& registers, const char* category, unsigned output);
};

// Strobe is 1 to 4. NotFound when the strobe offers no source.
class cTcGigEAttrStrobeMode : public pTcGigEAttrPolarEnum {
public:
    cTcGigEAttrStrobeMode(pTcRegInterface& registers, const char* category, unsigned strobe);
};

// On: the strobe lasts its duration; off: it follows its source.
class cTcGigEAttrStrobeControlledDuration : public pTcGigEAttrGenericFlag {
public:
    cTcGigEAttrStrobeControlledDuration(pTcRegInterface& registers, const char* category,
                                        unsigned strobe);
};

// Both timings share the one maximum the camera states; a failing read of
// it is the attribute's status.
class cTcGigEAttrStrobeDelay : public pTcGigEAttrGenericUint {
public:
    cTcGigEAttrStrobeDelay(pTcRegInterface& registers, const char* category, unsigned strobe);
};

class cTcGigEAttrStrobeDuration : public pTcGigEAttrGenericUint {
public:
    cTcGigEAttrStrobeDuration(pTcRegInterface& registers, const char* category, unsigned strobe);
};
