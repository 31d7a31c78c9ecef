/*
 * Answers reads of the stream statistics from the feature's shared copy. Counts pick one member of
 * a record through a member pointer, the frame rate is worked out from the frame interval, and the
 * driver type follows what the session reports at the time of the read. The filter version needs
 * no feature, since its text is made in the constructor.
 */
#include "attributes/catalogue/StatsAttributes.h"

#include <type_traits>

#include <cstdio>

#include "attributes/catalogue/StatsFeature.h"
#include "gige/filter/GigEFilter.h"

namespace {

constexpr const char* kStats = "/Stats";
constexpr uint32_t kShown = TcFlagRead | TcFlagVolatile;
constexpr uint32_t kStandard = 0;
constexpr uint32_t kFilter = 1;
constexpr float kMillisecondsPerSecond = 1000.0F;
constexpr float kHighestRate = 1000.0F;

} // namespace

template <class Record>
cTcGigEAttrCount<Record>::cTcGigEAttrCount(cTcGigEFeatureStats& owner, tCount counted)
    : pTcUintAttribute(kShown, kStats), feature(owner), count(counted)
{
    maximum = 0xFFFFFFFF;
}

template <class Record>
tTcStatus cTcGigEAttrCount<Record>::GetUint(uint32_t& value)
{
    // The branch must be settled at compile time, as a member pointer into one record cannot be
    // applied to the other.
    if constexpr (std::is_same_v<Record, sTcStreamStats>)
        value = feature.Snapshot().*count;
    else
        value = feature.CausesSnapshot().*count;
    return tTcStatus::Success;
}

// The template's members are defined in this source, so others can link only the kinds
// instantiated here.
template class cTcGigEAttrCount<sTcStreamStats>;
template class cTcGigEAttrCount<sTcStreamCauses>;

cTcGigEAttrFrameRate::cTcGigEAttrFrameRate(cTcGigEFeatureStats& owner)
    : pTcFloatAttribute(kShown, kStats), feature(owner)
{
    maximum = kHighestRate;
}

tTcStatus cTcGigEAttrFrameRate::GetFloat(float& value)
{
    float interval = feature.Snapshot().frameInterval;
    // The interval is in milliseconds, so 40 gives 1000 / 40 = 25 frames per second. Testing for a
    // positive interval avoids dividing by zero.
    value = feature.Streaming() && interval > 0 ? kMillisecondsPerSecond / interval : 0;
    return tTcStatus::Success;
}

cTcGigEAttrFilterDriver::cTcGigEAttrFilterDriver(cTcGigEFeatureStats& owner)
    : pTcEnumAttribute(kShown, kStats), feature(owner)
{
    Inherit(entries.Add(kStandard, "Standard"));
    Inherit(entries.Add(kFilter, "Filter"));
    Inherit(entries.Add(2, "Performance"));
}

tTcStatus cTcGigEAttrFilterDriver::GetString(const char*& name)
{
    feature.Snapshot();
    return entries.NameOf(feature.UsesFilter() ? kFilter : kStandard, name);
}

tTcStatus cTcGigEAttrFilterDriver::GetUint(uint32_t& value)
{
    feature.Snapshot();
    value = feature.UsesFilter() ? kFilter : kStandard;
    return tTcStatus::Success;
}

cTcGigEAttrFilterVersion::cTcGigEAttrFilterVersion()
    : pTcStrAttribute(TcFlagRead | TcFlagConst, kStats)
{
    uint32_t major = 0;
    uint32_t minor = 0;
    if (!TcDriverVersion(major, minor)) {
        text = "n/a";
    } else if (major == 0 && minor == 0) {
        text = "<1.10";
    } else {
        char shown[24];
        // The minor number is padded to two digits, so 1 and 5 read "1.05". The longest text, two
        // ten-digit numbers with point and final null, takes 22 bytes.
        std::snprintf(shown, sizeof shown, "%u.%02u", major, minor);
        text = shown;
    }
}

tTcStatus cTcGigEAttrFilterVersion::GetString(const char*& shown)
{
    shown = text.c_str();
    return tTcStatus::Success;
}
