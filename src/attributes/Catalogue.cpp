#include "attributes/Catalogue.h"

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

} // namespace

tTcStatus TcBuildGigEGroups(const sTcCatalogueTarget& target)
{
    for (tGroupBuilder build : kGroups) {
        tTcStatus result = build(target);
        if (result.Failed())
            return result;
    }
    return tTcStatus::Success;
}
