// The statistics attributes: read-only views of their feature's copy of
// the stream statistics. Setters answer Forbidden.
#pragma once

#include <string>

#include "attributes/EnumAttribute.h"
#include "attributes/FloatAttribute.h"
#include "attributes/StrAttribute.h"
#include "attributes/UintAttribute.h"
#include "gige/stream/StreamReceiver.h"

class cTcGigEFeatureStats;

// One count of a statistics record: the stream statistics or the loss
// causes beside them.
template <class Record>
class cTcGigEAttrCount : public pTcUintAttribute {
public:
    using tCount = uint32_t Record::*;
    cTcGigEAttrCount(cTcGigEFeatureStats& feature, tCount count);

    tTcStatus SetUint(uint32_t) override { return tTcStatus::Forbidden; }
    tTcStatus GetUint(uint32_t& value) override;
    tTcStatus PeekUint(uint32_t& value) override { return GetUint(value); }

private:
    cTcGigEFeatureStats& feature;
    const tCount count;
};
using cTcGigEAttrStatCount = cTcGigEAttrCount<sTcStreamStats>;
using cTcGigEAttrCauseCount = cTcGigEAttrCount<sTcStreamCauses>;

// Frames per second from the time per frame; 0 unless streaming.
class cTcGigEAttrFrameRate : public pTcFloatAttribute {
public:
    explicit cTcGigEAttrFrameRate(cTcGigEFeatureStats& feature);

    tTcStatus SetFloat(float) override { return tTcStatus::Forbidden; }
    tTcStatus GetFloat(float& value) override;
    tTcStatus PeekFloat(float& value) override { return GetFloat(value); }

private:
    cTcGigEFeatureStats& feature;
};

// Always "Standard": this library receives through its own sockets and
// has no packet-filter driver.
class cTcGigEAttrFilterDriver : public pTcEnumAttribute {
public:
    explicit cTcGigEAttrFilterDriver(cTcGigEFeatureStats& feature);

    tTcStatus SetString(const char*) override { return tTcStatus::Forbidden; }
    tTcStatus SetUint(uint32_t) override { return tTcStatus::Forbidden; }
    tTcStatus GetString(const char*& name) override;
    tTcStatus GetUint(uint32_t& value) override;
    tTcStatus PeekString(const char*& name) override { return GetString(name); }

private:
    cTcGigEFeatureStats& feature;
};

// The packet-filter device's version, asked once when built: "n/a" without
// a device, "<1.10" when it does not say.
class cTcGigEAttrFilterVersion : public pTcStrAttribute {
public:
    cTcGigEAttrFilterVersion();

    tTcStatus SetString(const char*) override { return tTcStatus::Forbidden; }
    tTcStatus GetString(const char*& shown) override;
    tTcStatus PeekString(const char*& shown) override { return GetString(shown); }
};
