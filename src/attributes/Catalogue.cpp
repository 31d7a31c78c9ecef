#include "attributes/Catalogue.h"

#include <iterator>

#include "attributes/catalogue/AcquisitionGroup.h"
#include "attributes/catalogue/ControlFeatures.h"
#include "attributes/catalogue/DeviceFeatures.h"
#include "attributes/catalogue/GigEGroup.h"
#include "attributes/catalogue/ImageFormatGroup.h"
#include "attributes/catalogue/InfoGroup.h"
#include "attributes/catalogue/IoFeatures.h"
#include "attributes/catalogue/StatsFeature.h"
#include "attributes/catalogue/TriggerFeatures.h"
#include "attributes/gige/DependencyLinks.h"
#include "gige/control/Session.h"

namespace {

using tGroupBuilder = tTcStatus (*)(const sTcCatalogueTarget&);

tTcStatus LinkDependencies(const sTcCatalogueTarget& target)
{
    return TcLinkGigEDependencies(target.attributes, target.features);
}

// The groups in build order; dependency links come last because they join
// attributes of different groups. In order: information; acquisition; image
// format and mode; the features (exposure, gain, white balance, offset, sync
// out, sync in, strobe, DSP subregion, DSP continuous, configuration files,
// iris, defect mask, engineering, then the trigger features); GigE and
// message channel; the statistics feature; dependency links.
// clang-format off
constexpr tGroupBuilder kGroups[] = {
    TcBuildInfoGroup,
    TcBuildAcquisitionGroup,
    TcBuildImageFormatGroup,
    TcBuildControlFeatures,
    TcBuildIoFeatures,
    TcBuildDeviceFeatures,
    TcBuildTriggerFeatures,
    TcBuildGigEGroup,
    TcBuildStatsFeature,
    LinkDependencies,
};
// clang-format on

// In the order the build reads them, inquiries first in each group.
// clang-format off
constexpr uint32_t kAlways[] = {
    0xF004,
    0x10000, 0x11000, 0x11100, 0x11104, 0x11120, 0x11124, 0x11140,
    0x12000, 0x12100, 0x12104, 0x12110, 0x12114,
    0x13000, 0x130F0, 0x13100, 0x13130, 0x13134, 0x13164,
    0x14000, 0x140F0, 0x14100, 0x14108, 0x1410C, 0x14114, 0x14140, 0x14148, 0x1414C,
    0x141C0, 0x141C8, 0x141CC,
    0x15000, 0x15140, 0x15148, 0x15160, 0x15170,
};
constexpr uint32_t kSingleTrigger[] = {0x13120, 0x13144};
constexpr uint32_t kFrameStart[] = {0x13400, 0x13408, 0x13414};
constexpr uint32_t kAcquisitionStart[] = {0x134C0, 0x134C8, 0x134D4};
constexpr uint32_t kAcquisitionEnd[] = {0x13500, 0x13508, 0x13514, 0x13580, 0x13588, 0x13594};
constexpr uint32_t kWhiteBalance[] = {0x14180, 0x14188, 0x1418C, 0x14198};
constexpr uint32_t kIris[] = {0x14200};
constexpr uint32_t kDefectMask[] = {0x14240};
constexpr uint32_t kConfigFiles[] = {0x17000, 0x17100};

template <size_t N>
constexpr sTcPrefetchGroup Group(uint32_t gate, uint8_t bit, const uint32_t (&addresses)[N])
{
    return {gate, bit, addresses, N};
}

constexpr sTcPrefetchGroup kBuildReads[] = {
    Group(0, 0, kAlways),
    Group(0x13000, 1, kSingleTrigger),
    Group(0x13000, 8, kFrameStart),
    Group(0x13000, 11, kAcquisitionStart),
    Group(0x13000, 12, kAcquisitionEnd),
    Group(0x14000, 2, kWhiteBalance),
    Group(0x14000, 4, kIris),
    Group(0x14000, 6, kDefectMask),
    Group(0x10000, 6, kConfigFiles),
};
// clang-format on

} // namespace

sTcCatalogueReads TcCatalogueReadRegisters()
{
    return {kBuildReads, std::size(kBuildReads)};
}

tTcStatus TcBuildGigEGroups(const sTcCatalogueTarget& target)
{
    for (tGroupBuilder build : kGroups) {
        tTcStatus result = build(target);
        if (result.Failed())
            return result;
    }
    return tTcStatus::Success;
}
