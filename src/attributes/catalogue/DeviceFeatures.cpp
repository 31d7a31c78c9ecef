/*
 * Builds the device features that the camera reports, each from a small set of registers at fixed
 * addresses. TcBuildDeviceFeatures tests for each feature in turn and stops building at the first
 * failure, whose status it returns. The Build methods share one pattern: they make attributes into
 * a local list, return early on a failed Make, and publish the list only once it is complete. None
 * of them reacts to a mode, so whether an attribute is cached or volatile is settled when it is
 * made.
 */
#include "attributes/catalogue/DeviceFeatures.h"

#include "attributes/catalogue/Building.h"
#include "attributes/catalogue/ConfigFileFeature.h"
#include "attributes/catalogue/ControlAttributes.h"
#include "attributes/gige/GenericFlag.h"

namespace {

constexpr uint32_t kReadWrite = TcFlagRead | TcFlagWrite;
// For registers the camera updates itself: without the write flag the attribute is read-only, and
// the volatile flag marks its value as changing on its own.
constexpr uint32_t kReadVolatile = TcFlagRead | TcFlagVolatile;
constexpr uint32_t kFull = 0xFFFFFFFFu;

// Bits 4 to 7 belong to the controls inquiry whose bits 0 to 3 select exposure, gain, white
// balance and offset. kConfigFileBit is also 6 but is tested in the register at kFeatureInquiry,
// so it does not clash with kDefectMaskBit.
constexpr unsigned kIrisBit = 4;
constexpr unsigned kDSPContinuousBit = 5;
constexpr unsigned kDefectMaskBit = 6;
constexpr unsigned kEngineeringBit = 7;
constexpr uint32_t kFeatureInquiry = 0x10000;
constexpr unsigned kConfigFileBit = 6;
constexpr uint32_t kConfigFileInquiry = 0x17000;

// This address is both the register of the left side and the presence test for the whole subregion
// feature.
constexpr uint32_t kDSPSubregion = 0x140F0;
constexpr uint32_t kDefectMaskInquiry = 0x14240;

constexpr const char* kDSP = "/Controls/DSP";
constexpr const char* kIris = "/Controls/Iris";
constexpr const char* kDefectMask = "/Controls/DefectMask";
constexpr const char* kEngineering = "/Engineering";

constexpr sTcInquiryEntry kIrisModes[] = {
    {0, 0, "Disabled"}, {1, 1, "Video"}, {2, 2, "VideoOpen"}, {3, 3, "VideoClose"}};

// The minimum is not part of a row, because the attributes made from these tables all start at 0.
// Rows that give no flags are readable and writable.
struct UintRow {
    const char* name;
    uint32_t address;
    uint32_t max;
    uint32_t flags = kReadWrite;
};

sTcGigEPlace At(pTcRegInterface& registers, uint32_t address, const char* category,
                uint32_t flags = kReadWrite)
{
    return TcRegisterPlace(registers, address, 0, flags, category);
}

bool Offered(pTcRegInterface& registers, uint32_t inquiry, unsigned bit)
{
    return TcBitSet(TcReadOffered(registers, inquiry), bit);
}

} // namespace

tTcStatus cTcGigEFeatureDSPSubregion::Build(cTcAttributeMap& camera)
{
    // The order of the names fixes their registers: left is 0x140F0, top 0x140F4, right 0x140F8
    // and bottom 0x140FC. Reordering them would attach names to the wrong sides.
    constexpr const char* kSides[] = {"DSPSubregionLeft", "DSPSubregionTop", "DSPSubregionRight",
                                      "DSPSubregionBottom"};
    std::vector<Built> built;
    uint32_t address = kDSPSubregion;
    for (const char* side : kSides) {
        if (tTcStatus made = Make<cTcGigEAttrControlParam>(
                built, side, At(Registers(), address, kDSP), 0, kFull, eTcCaching::On);
            made.Failed())
            return made;
        address += 4;
    }
    return Publish(camera, built);
}

tTcStatus cTcGigEFeatureDSPContinuous::Build(cTcAttributeMap& camera)
{
    std::vector<Built> built;
    tTcStatus made = Make<pTcGigEAttrGenericFlag>(built, "DSPContinuousMode",
                                                  At(Registers(), 0x140E0, kDSP), uint8_t{0});
    // The latency is a measurement, so it is read-only, volatile and uncached, with the full
    // 32-bit range as its limits.
    if (made.Ok())
        made = Make<cTcGigEAttrControlParam>(built, "DSPContinuousLatency",
                                             At(Registers(), 0x140E4, kDSP, kReadVolatile), 0,
                                             kFull, eTcCaching::Off);
    if (made.Failed())
        return made;
    return Publish(camera, built);
}

tTcStatus cTcGigEFeatureIris::Build(cTcAttributeMap& camera)
{
    // The video level follows the lens: read each time, never written.
    constexpr UintRow kLevels[] = {
        {"IrisAutoTarget", 0x14208, 100},
        {"IrisVideoLevelMin", 0x1420C, 150},
        {"IrisVideoLevelMax", 0x14210, 150},
        {"IrisVideoLevel", 0x14214, 150, kReadVolatile},
    };
    std::vector<Built> built;
    tTcStatus made = Make<cTcGigEAttrControlMode>(
        built, "IrisMode", At(Registers(), 0x14204, kIris), 0x14200, kIrisModes);
    // If IrisMode failed, no level is made, and the mode's status is what the check below returns.
    for (const UintRow& row : kLevels)
        if (made.Ok())
            made = Make<cTcGigEAttrControlParam>(built, row.name,
                                                 At(Registers(), row.address, kIris, row.flags), 0,
                                                 row.max, eTcCaching::On);
    if (made.Failed())
        return made;
    return Publish(camera, built);
}

tTcStatus cTcGigEFeatureDefectMask::Build(cTcAttributeMap& camera)
{
    struct Mask {
        unsigned bit;
        const char* name;
        uint32_t address;
    };
    // These bits index the mask inquiry at kDefectMaskInquiry, not the controls inquiry that
    // announced the feature. With only bit 1 set, DefectMaskPixelEnable is the sole attribute
    // published.
    constexpr Mask kMasks[] = {{0, "DefectMaskColumnEnable", 0x14244},
                               {1, "DefectMaskPixelEnable", 0x14248}};
    std::vector<Built> built;
    for (const Mask& mask : kMasks) {
        if (!Offered(Registers(), kDefectMaskInquiry, mask.bit))
            continue;
        if (tTcStatus made = Make<pTcGigEAttrGenericFlag>(
                built, mask.name, At(Registers(), mask.address, kDefectMask), uint8_t{0});
            made.Failed())
            return made;
    }
    return Publish(camera, built);
}

tTcStatus cTcGigEFeatureEngineering::Build(cTcAttributeMap& camera)
{
    // The addresses are not contiguous: 0x14298 is skipped between SHD and DOUTPHASEP, so they are
    // listed and not computed with a stride.
    constexpr UintRow kRegisters[] = {
        {"EngineeringTest1", 0x14280, kFull},
        {"EngineeringTest2", 0x14284, kFull},
        {"EngineeringTest3", 0x14288, kFull},
        {"EngineeringTest4", 0x1428C, kFull},
        {"SHP", 0x14290, 63},
        {"SHD", 0x14294, 63},
        {"DOUTPHASEP", 0x1429C, 63},
    };
    std::vector<Built> built;
    for (const UintRow& row : kRegisters)
        if (tTcStatus made = Make<cTcGigEAttrControlParam>(
                built, row.name, At(Registers(), row.address, kEngineering), 0, row.max,
                eTcCaching::Off);
            made.Failed())
            return made;
    return Publish(camera, built);
}

tTcStatus TcBuildDeviceFeatures(const sTcCatalogueTarget& target)
{
    pTcRegInterface& registers = target.registers;
    // Starting from Success lets a feature that is not offered leave the chain unbroken.
    tTcStatus built = tTcStatus::Success;
    if (registers.CanRead(kDSPSubregion))
        built = TcBuildFeature<cTcGigEFeatureDSPSubregion>(target, "/Controls/DSPSubregion");
    // Testing built first means that after a failure no further inquiry is read and the first
    // error is kept.
    if (built.Ok() && Offered(registers, TcRegControlsInquiry, kDSPContinuousBit))
        built = TcBuildFeature<cTcGigEFeatureDSPContinuous>(target, "/Controls/DSPContinuous");
    // Two registers must agree here. The one at kConfigFileInquiry is read only if the feature
    // inquiry announces configuration files.
    if (built.Ok() && Offered(registers, kFeatureInquiry, kConfigFileBit) &&
        Offered(registers, kConfigFileInquiry, 0))
        built = TcBuildFeature<cTcGigEFeatureConfigFile>(target, "/ConfigFile");
    if (built.Ok() && Offered(registers, TcRegControlsInquiry, kIrisBit))
        built = TcBuildFeature<cTcGigEFeatureIris>(target, kIris);
    if (built.Ok() && Offered(registers, TcRegControlsInquiry, kDefectMaskBit))
        built = TcBuildFeature<cTcGigEFeatureDefectMask>(target, kDefectMask);
    if (built.Ok() && Offered(registers, TcRegControlsInquiry, kEngineeringBit))
        built = TcBuildFeature<cTcGigEFeatureEngineering>(target, kEngineering);
    return built;
}
