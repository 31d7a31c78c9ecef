// The information attributes: what the camera is, constant while
// it is open (flags 9: read + constant). Writes answer Forbidden. Cached
// after their first read; event 255 makes them read again. Under monitor
// access only the maker-block numbers stop caching; the sensor's values, the
// part letters and the session's values ignore DisableCache.
#pragma once

#include "attributes/StrAttribute.h"
#include "attributes/catalogue/Building.h"
#include "attributes/gige/GenericEnum.h"
#include "attributes/gige/GenericUint.h"

inline constexpr uint32_t kTcInfoFlags = TcFlagRead | TcFlagConst;

// A constant register read whole: the place the information attributes share.
sTcGigEPlace TcInfoPlace(pTcRegInterface& registers, uint32_t base, uint32_t offset,
                         const char* category);

// A number of the maker's information block (register base 0xF000 plus the
// builder's offset), full range, cached.
class cTcGigEAttrUIntInfo : public pTcGigEAttrGenericUint {
public:
    static constexpr uint32_t kBase = 0xF000;
    cTcGigEAttrUIntInfo(pTcRegInterface& registers, uint32_t offset, const char* category);
};

// A part letter: the register's low byte as a text of one character (empty
// for a zero byte). Read once, then kept.
class cTcGigEAttrPartVersion : public pTcGigEKind<pTcStrAttribute> {
public:
    cTcGigEAttrPartVersion(pTcRegInterface& registers, uint32_t address);

    tTcStatus SetString(const char* text) override;
    tTcStatus GetString(const char*& text) override;
    tTcStatus PeekString(const char*& text) override;
    void DisableCache() override {}
};

// "PartRevision": the part letter of register 0xF018.
class cTcGigEAttrPartRevision : public cTcGigEAttrPartVersion {
public:
    explicit cTcGigEAttrPartRevision(pTcRegInterface& registers);
};

// A value the session read when it opened, taken when the attribute is
// built; the camera is never asked again.
class cTcGigEAttrBuildValue : public pTcGigEAttrGenericUint {
public:
    cTcGigEAttrBuildValue(pTcRegInterface& registers, const char* category, uint32_t value);

    tTcStatus GetUint(uint32_t& value) override;
    tTcStatus PeekUint(uint32_t& value) override;
    void Invalidate() override {}
    void DisableCache() override {}
};

// "TimeStampFrequency": the low 32 bits of the session's tick frequency.
class cTcGigEAttrStampFreq : public cTcGigEAttrBuildValue {
public:
    cTcGigEAttrStampFreq(pTcRegInterface& registers, const sTcSessionFacts& facts);
};

// "SensorBits": the session's bit depth.
class cTcGigEAttrSensorBits : public cTcGigEAttrBuildValue {
public:
    cTcGigEAttrSensorBits(pTcRegInterface& registers, const sTcSessionFacts& facts);
};

// "SensorType": the low 8 bits of 0x11020 named "Mono" (0) or "Bayer" (1);
// kept after the first read unless volatile.
class cTcGigEAttrSensorType : public pTcGigEAttrGenericEnum {
public:
    explicit cTcGigEAttrSensorType(pTcRegInterface& registers);
    void DisableCache() override {}
};

// "SensorWidth" (0x11024): full range, cached, kept under monitor access.
class cTcGigEAttrSensorWidth : public pTcGigEAttrGenericUint {
public:
    explicit cTcGigEAttrSensorWidth(pTcRegInterface& registers);
    void DisableCache() override {}
};

// "SensorHeight" (0x11028): as "SensorWidth".
class cTcGigEAttrSensorHeight : public pTcGigEAttrGenericUint {
public:
    explicit cTcGigEAttrSensorHeight(pTcRegInterface& registers);
    void DisableCache() override {}
};
