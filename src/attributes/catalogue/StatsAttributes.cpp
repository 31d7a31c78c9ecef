#include "attributes/catalogue/StatsAttributes.h"

#include "attributes/catalogue/StatsFeature.h"

namespace {

constexpr const char* kStats = "/Stats";
constexpr uint32_t kShown = TcFlagRead | TcFlagVolatile;
constexpr uint32_t kStandard = 0;
constexpr float kMillisecondsPerSecond = 1000.0F;
constexpr float kHighestRate = 1000.0F;

} // namespace

cTcGigEAttrStatCount::cTcGigEAttrStatCount(cTcGigEFeatureStats& owner, tCount counted)
    : pTcUintAttribute(kShown, kStats), feature(owner), count(counted)
{
    maximum = 0xFFFFFFFF;
}

tTcStatus cTcGigEAttrStatCount::GetUint(uint32_t& value)
{
    value = feature.Snapshot().*count;
    return tTcStatus::Success;
}

cTcGigEAttrFrameRate::cTcGigEAttrFrameRate(cTcGigEFeatureStats& owner)
    : pTcFloatAttribute(kShown, kStats), feature(owner)
{
    maximum = kHighestRate;
}

tTcStatus cTcGigEAttrFrameRate::GetFloat(float& value)
{
    float interval = feature.Snapshot().frameInterval;
    value = feature.Streaming() && interval > 0 ? kMillisecondsPerSecond / interval : 0;
    return tTcStatus::Success;
}

cTcGigEAttrFilterDriver::cTcGigEAttrFilterDriver(cTcGigEFeatureStats& owner)
    : pTcEnumAttribute(kShown, kStats), feature(owner)
{
    Inherit(entries.Add(kStandard, "Standard"));
    Inherit(entries.Add(1, "Filter"));
    Inherit(entries.Add(2, "Performance"));
}

tTcStatus cTcGigEAttrFilterDriver::GetString(const char*& name)
{
    feature.Snapshot();
    return entries.NameOf(kStandard, name);
}

tTcStatus cTcGigEAttrFilterDriver::GetUint(uint32_t& value)
{
    feature.Snapshot();
    value = kStandard;
    return tTcStatus::Success;
}

cTcGigEAttrFilterVersion::cTcGigEAttrFilterVersion()
    : pTcStrAttribute(TcFlagRead | TcFlagConst, kStats)
{
    text = "n/a";
}

tTcStatus cTcGigEAttrFilterVersion::GetString(const char*& shown)
{
    shown = text.c_str();
    return tTcStatus::Success;
}
