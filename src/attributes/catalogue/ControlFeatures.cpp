/*
 * Builds the image-control features the camera offers and keeps their value attributes in step
 * with their modes. TcBuildControlFeatures walks a table of inquiry bits and hands each offered
 * feature to TcBuildFeature. A Build method collects attributes in a local list, and calls Publish
 * once at the end, so a failure part-way publishes nothing. Where a mode can be automatic, Build
 * asks the mode it has just made whether to add the automatic settings. React later finds the
 * values by name and switches their volatile state, so the names used in Build and React must
 * agree.
 */
#include "attributes/catalogue/ControlFeatures.h"

#include <cstring>

#include "attributes/catalogue/Building.h"
#include "attributes/catalogue/ControlAttributes.h"

namespace {

constexpr uint32_t kReadWrite = TcFlagRead | TcFlagWrite;

// Where the controls inquiry offers each feature.
constexpr unsigned kExposureBit = 0;
constexpr unsigned kGainBit = 1;
constexpr unsigned kWhiteBalanceBit = 2;
constexpr unsigned kOffsetBit = 3;

// Entry names are matched as strings: React compares with "External", and cTcGigEAttrControlMode
// looks for "Auto" and "AutoOnce". Renaming an entry here changes which settings are built and
// which values turn volatile.
constexpr sTcInquiryEntry kExposureModes[] = {
    {1, 1, "Manual"}, {2, 2, "Auto"}, {3, 3, "AutoOnce"}, {4, 4, "External"}};
constexpr sTcInquiryEntry kGainModes[] = {{1, 1, "Manual"}, {2, 2, "Auto"}, {3, 3, "AutoOnce"}};
constexpr sTcInquiryEntry kWhiteBalanceModes[] = {
    {0, 0, "Calibrated"}, {1, 1, "Manual"}, {2, 2, "Auto"}, {3, 3, "AutoOnce"}};
constexpr sTcInquiryEntry kOffsetModes[] = {{0, 0, "Calibrated"}, {1, 1, "Manual"}};
constexpr sTcInquiryEntry kAutoAlgorithms[] = {{0, 0, "Mean"}, {1, 1, "FitRange"}};

// A setting of an automatic mode, with its fixed range.
struct ParamRow {
    const char* name;
    uint32_t address;
    uint32_t min;
    uint32_t max;
};

// Each row becomes one cached cTcGigEAttrControlParam, made in table order. The ranges are fixed
// here and not read from the camera; the rate starts at 1, so 0 lies outside it.
constexpr ParamRow kExposureParams[] = {
    {"ExposureAutoTarget", 0x14124, 0, 100},        {"ExposureAutoRate", 0x14128, 1, 100},
    {"ExposureAutoOutliers", 0x1412C, 0, 1000},     {"ExposureAutoAdjustTol", 0x14130, 0, 50},
    {"ExposureAutoAdjustDelay", 0x14134, 0, 10000},
};
constexpr ParamRow kGainParams[] = {
    {"GainAutoTarget", 0x1415C, 0, 100},        {"GainAutoRate", 0x14160, 1, 100},
    {"GainAutoOutliers", 0x14164, 0, 1000},     {"GainAutoAdjustTol", 0x14168, 0, 50},
    {"GainAutoAdjustDelay", 0x1416C, 0, 10000},
};
constexpr ParamRow kWhiteBalanceParams[] = {
    {"WhitebalAutoRate", 0x141A0, 1, 100},
    {"WhitebalAutoAdjustTol", 0x141A8, 0, 50},
    {"WhitebalAutoAdjustDelay", 0x141AC, 0, 10000},
};

// One pair of limit registers bounds GainValue as well as GainAutoMin and GainAutoMax, so the
// automatic range is held to the same span as the manual value.
constexpr cTcGigEAttrControlValue::Limits kGainLimits{0x14148, 0x1414C};
// Red and blue share this pair; there are no separate limits per channel.
constexpr cTcGigEAttrControlValue::Limits kWhiteBalanceLimits{0x14188, 0x1418C};
constexpr cTcGigEAttrControlValue::Limits kOffsetLimits{0x141C8, 0x141CC};

// These paths serve as attribute categories, as impact lists and as the path given to
// TcBuildFeature, so changing one affects all of those uses.
constexpr const char* kExposure = "/Controls/Exposure";
constexpr const char* kExposureAuto = "/Controls/Exposure/Auto";
constexpr const char* kGain = "/Controls/Gain";
constexpr const char* kGainAuto = "/Controls/Gain/Auto";
constexpr const char* kWhiteBalance = "/Controls/Whitebalance";
constexpr const char* kWhiteBalanceAuto = "/Controls/Whitebalance/Auto";
constexpr const char* kOffset = "/Controls/Offset";

// Every register of these features that goes through here is readable and writable. Leaving out
// the impact or the validity bit means the attribute names no affected category or has no invalid
// flag.
sTcGigEPlace At(pTcRegInterface& registers, uint32_t address, const char* category,
                const char* impact = nullptr, sTcValidityBit validity = {})
{
    return TcRegisterPlace(registers, address, 0, kReadWrite, category, impact, validity);
}

// The bits passed in number the features as the controls inquiry does: 0 for exposure, 1 for gain,
// 3 for offset. They select a bit in a different register, though, the one at
// TcRegControlsInvalid.
sTcValidityBit InvalidWhen(uint8_t bit)
{
    return {TcRegControlsInvalid, bit};
}

// Entries are plain character pointers, so == would compare addresses and not the text.
bool Is(const char* entry, const char* name)
{
    return std::strcmp(entry, name) == 0;
}

} // namespace

// ---- Exposure --------------------------------------------------------------

tTcStatus cTcGigEFeatureExposure::Build(cTcAttributeMap& camera)
{
    pTcRegInterface& registers = Registers();
    std::vector<Built> built;
    // The status in made carries the first failure through the steps below: each later Make runs
    // only while it is still Ok.
    tTcStatus made = Make<cTcGigEAttrExposureValue>(built, "ExposureValue", registers);
    if (made.Ok())
        made = Make<cTcGigEAttrControlMode>(
            built, "ExposureMode", At(registers, 0x14104, kExposure, kExposure, InvalidWhen(0)),
            0x14100, kExposureModes);
    // This check has to come before built.back() is used, since after a failed Make the last
    // element need not be the mode.
    if (made.Failed())
        return made;
    // The cast is unchecked and relies on ExposureMode being the attribute made last. An attribute
    // added after it would have to go below this line.
    auto& mode = static_cast<cTcGigEAttrControlMode&>(*built.back().attribute);
    if (mode.HasAutomaticModes()) {
        // The automatic bounds are limited by the same registers as ExposureValue, but unlike it
        // they are cached.
        made = Make<cTcGigEAttrControlValue>(built, "ExposureAutoMin",
                                             At(registers, 0x1411C, kExposureAuto, kExposure),
                                             TcExposureLimits, eTcCaching::On);
        if (made.Ok())
            made = Make<cTcGigEAttrControlValue>(built, "ExposureAutoMax",
                                                 At(registers, 0x14120, kExposureAuto, kExposure),
                                                 TcExposureLimits, eTcCaching::On);
        if (made.Ok())
            made = Make<cTcGigEAttrControlMode>(built, "ExposureAutoAlg",
                                                At(registers, 0x14118, kExposureAuto), 0x14114,
                                                kAutoAlgorithms);
        // After a failure the loop still runs through the remaining rows but makes nothing, so
        // made keeps the original error for the check below.
        for (const ParamRow& row : kExposureParams)
            if (made.Ok())
                made = Make<cTcGigEAttrControlParam>(built, row.name,
                                                     At(registers, row.address, kExposureAuto),
                                                     row.min, row.max, eTcCaching::On);
        if (made.Failed())
            return made;
    }
    return Publish(camera, built);
}

void cTcGigEFeatureExposure::React(pTcAttribute& mode, const char* entry)
{
    FollowOneShot(mode, entry);
    // The value is looked up by its published name; if it is not found there is nothing to switch
    // and the mode change still stands.
    pTcAttribute* value = Find("ExposureValue");
    if (!value)
        return;
    // External is grouped with the automatic modes, which leaves Manual as the one entry in
    // kExposureModes that takes the other branch.
    if (Is(entry, "External") || TcIsAutomaticMode(entry)) {
        SetVolatile(*value, true);
    } else {
        // Anything remembered while another mode was driving the exposure is forgotten before the
        // volatile state ends, so the next read in Manual does not return it.
        value->Invalidate();
        SetVolatile(*value, false);
    }
}

// ---- Gain ------------------------------------------------------------------

tTcStatus cTcGigEFeatureGain::Build(cTcAttributeMap& camera)
{
    pTcRegInterface& registers = Registers();
    std::vector<Built> built;
    // The value is made before the mode so that built.back() is GainMode when the automatic
    // settings are decided.
    tTcStatus made = Make<cTcGigEAttrControlValue>(
        built, "GainValue", At(registers, 0x14150, kGain, kGain, InvalidWhen(1)), kGainLimits,
        eTcCaching::On);
    if (made.Ok())
        made = Make<cTcGigEAttrControlMode>(built, "GainMode",
                                            At(registers, 0x14144, kGain, kGain, InvalidWhen(1)),
                                            0x14140, kGainModes);
    if (made.Failed())
        return made;
    // A one-shot mode alone brings no settings: the camera's own defaults
    // serve it.
    auto& mode = static_cast<cTcGigEAttrControlMode&>(*built.back().attribute);
    // This test is narrower than HasAutomaticModes, which exposure uses. A camera offering Manual
    // and AutoOnce gets only GainValue and GainMode here, while the same offer for exposure brings
    // the full set of automatic settings.
    if (mode.Offers("Auto")) {
        made = Make<cTcGigEAttrControlValue>(built, "GainAutoMin",
                                             At(registers, 0x14154, kGainAuto, kGain), kGainLimits,
                                             eTcCaching::On);
        if (made.Ok())
            made = Make<cTcGigEAttrControlValue>(built, "GainAutoMax",
                                                 At(registers, 0x14158, kGainAuto, kGain),
                                                 kGainLimits, eTcCaching::On);
        for (const ParamRow& row : kGainParams)
            if (made.Ok())
                made = Make<cTcGigEAttrControlParam>(built, row.name,
                                                     At(registers, row.address, kGainAuto, kGain),
                                                     row.min, row.max, eTcCaching::On);
        if (made.Failed())
            return made;
    }
    return Publish(camera, built);
}

// Back in a manual mode the gain keeps what it cached before the automatic
// mode ran.
void cTcGigEFeatureGain::React(pTcAttribute& mode, const char* entry)
{
    FollowOneShot(mode, entry);
    if (pTcAttribute* value = Find("GainValue"))
        SetVolatile(*value, TcIsAutomaticMode(entry));
}

// ---- White balance ---------------------------------------------------------

tTcStatus cTcGigEFeatureWhiteBalance::Build(cTcAttributeMap& camera)
{
    pTcRegInterface& registers = Registers();
    std::vector<Built> built;
    // Both channels are uncached from the start, and they are made ahead of WhitebalMode so that
    // the mode ends up last in the list.
    tTcStatus made = Make<cTcGigEAttrControlValue>(built, "WhitebalValueRed",
                                                   At(registers, 0x14190, kWhiteBalance),
                                                   kWhiteBalanceLimits, eTcCaching::Off);
    if (made.Ok())
        made = Make<cTcGigEAttrControlValue>(built, "WhitebalValueBlue",
                                             At(registers, 0x14194, kWhiteBalance),
                                             kWhiteBalanceLimits, eTcCaching::Off);
    if (made.Ok())
        made = Make<cTcGigEAttrControlMode>(built, "WhitebalMode",
                                            At(registers, 0x14184, kWhiteBalance, kWhiteBalance),
                                            0x14180, kWhiteBalanceModes);
    if (made.Failed())
        return made;
    // As in the exposure build, the cast is valid only because WhitebalMode was made last and the
    // failure check has already passed.
    auto& mode = static_cast<cTcGigEAttrControlMode&>(*built.back().attribute);
    // Either automatic entry brings these settings. White balance has no automatic minimum or
    // maximum, only the algorithm and the three rows of kWhiteBalanceParams.
    if (mode.HasAutomaticModes()) {
        made = Make<cTcGigEAttrControlMode>(built, "WhitebalAutoAlg",
                                            At(registers, 0x1419C, kWhiteBalanceAuto), 0x14198,
                                            kAutoAlgorithms);
        for (const ParamRow& row : kWhiteBalanceParams)
            if (made.Ok())
                made = Make<cTcGigEAttrControlParam>(built, row.name,
                                                     At(registers, row.address, kWhiteBalanceAuto),
                                                     row.min, row.max, eTcCaching::On);
        if (made.Failed())
            return made;
    }
    return Publish(camera, built);
}

void cTcGigEFeatureWhiteBalance::React(pTcAttribute& mode, const char* entry)
{
    FollowOneShot(mode, entry);
    bool automatic = TcIsAutomaticMode(entry);
    // The channels are handled independently: if one is not found, the loop goes on to the other.
    // For "Manual" or "Calibrated" each value is forgotten first and then made non-volatile; for
    // "Auto" it just becomes volatile.
    for (const char* name : {"WhitebalValueRed", "WhitebalValueBlue"}) {
        pTcAttribute* value = Find(name);
        if (!value)
            continue;
        if (!automatic)
            value->Invalidate();
        SetVolatile(*value, automatic);
    }
}

// ---- Offset ----------------------------------------------------------------

tTcStatus cTcGigEFeatureOffset::Build(cTcAttributeMap& camera)
{
    pTcRegInterface& registers = Registers();
    std::vector<Built> built;
    tTcStatus made = Make<cTcGigEAttrControlValue>(
        built, "OffsetValue", At(registers, 0x141D0, kOffset, nullptr, InvalidWhen(3)),
        kOffsetLimits, eTcCaching::On);
    if (made.Ok())
        made = Make<cTcGigEAttrControlMode>(
            built, "OffsetMode", At(registers, 0x141C4, kOffset, kExposure, InvalidWhen(3)),
            0x141C0, kOffsetModes);
    if (made.Failed())
        return made;
    // kOffsetModes has no automatic entry, so the value and its mode are the whole feature and no
    // settings depend on what the mode offers.
    return Publish(camera, built);
}

// Outside its calibration the camera may move the offset itself.
void cTcGigEFeatureOffset::React(pTcAttribute&, const char* entry)
{
    pTcAttribute* value = Find("OffsetValue");
    if (!value)
        return;
    bool calibrated = Is(entry, "Calibrated");
    if (!calibrated)
        value->Invalidate();
    // This runs for either entry, so going back to "Calibrated" also clears the volatile state
    // that "Manual" had set.
    SetVolatile(*value, !calibrated);
}

// ---- Presence --------------------------------------------------------------

tTcStatus TcBuildControlFeatures(const sTcCatalogueTarget& target)
{
    // Reading the register here first lets a failing read stop the build with its own status,
    // before any feature is tried.
    uint32_t inquiry = 0;
    if (tTcStatus read = target.registers.ReadUint32(TcRegControlsInquiry, inquiry); read.Failed())
        return read;
    struct Offer {
        unsigned bit;
        tTcStatus (*build)(const sTcCatalogueTarget&, const char*);
        const char* path;
    };
    // Table order is build order, and the first failing feature ends the walk, so later ones are
    // not tried. With only bits 0 and 2 set, exposure and white balance are built and the other
    // two are skipped.
    const Offer offers[] = {
        {kExposureBit, TcBuildFeature<cTcGigEFeatureExposure>, kExposure},
        {kGainBit, TcBuildFeature<cTcGigEFeatureGain>, kGain},
        {kWhiteBalanceBit, TcBuildFeature<cTcGigEFeatureWhiteBalance>, kWhiteBalance},
        {kOffsetBit, TcBuildFeature<cTcGigEFeatureOffset>, kOffset},
    };
    // Each presence test reads the inquiry again.
    for (const Offer& offer : offers)
        if (TcBitSet(TcReadOffered(target.registers, TcRegControlsInquiry), offer.bit))
            if (tTcStatus built = offer.build(target, offer.path); built.Failed())
                return built;
    // A camera that offers none of the four also ends here, since a missing feature is not an
    // error.
    return tTcStatus::Success;
}
