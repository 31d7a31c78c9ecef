/*
 * Walks a table of conditional rules and, for each one that applies, registers the named targets
 * as dependents of a source attribute. The table is rebuilt on every call from what exists at that
 * moment, so the attributes have to be in the map beforehand. The first registration that fails
 * ends the walk and its status is returned; links made before it are not undone here.
 */
#include "attributes/gige/DependencyLinks.h"

#include <initializer_list>

namespace {

// Appends every existing `to` to `from`'s dependents.
tTcStatus Link(cTcAttributeMap& attributes, const char* from, std::initializer_list<const char*> to)
{
    pTcAttribute* source = attributes.Find(from);
    // A missing source is no error: a camera without BinningX just gets none of the links that
    // start there.
    if (!source)
        return tTcStatus::Success;
    // A name with no attribute is passed over and the rest of the list is still linked. The
    // PixelFormat rule relies on this, since it names FrameRate without testing for it.
    for (const char* name : to)
        if (pTcAttribute* dependent = attributes.Find(name))
            if (tTcStatus linked = source->AddDependent(*dependent); linked.Failed())
                return linked;
    return tTcStatus::Success;
}

} // namespace

tTcStatus TcLinkGigEDependencies(cTcAttributeMap& attributes, const cTcFeatureMap& features)
{
    bool frameRate = attributes.Exists("FrameRate");
    bool exposure = attributes.Exists("ExposureValue");
    struct Rule {
        bool applies;
        const char* from;
        std::initializer_list<const char*> to;
    };
    const Rule rules[] = {
        {true, "HeartbeatTimeout", {"HeartbeatInterval"}},
        {true, "PacketSize", {"StreamBytesPerSecond"}},
        {true, "BinningX", {"Width", "Height", "RegionX", "RegionY"}},
        {true, "BinningY", {"Width", "Height", "RegionX", "RegionY"}},
        {features.Exists("/Controls/Exposure"), "FrameRate", {"ExposureValue"}},
        {frameRate, "BinningX", {"FrameRate"}},
        {frameRate, "BinningY", {"FrameRate"}},
        {frameRate, "Width", {"FrameRate"}},
        {frameRate, "Height", {"FrameRate"}},
        {frameRate, "RegionX", {"FrameRate"}},
        {frameRate, "RegionY", {"FrameRate"}},
        // With the exposure feature, the exposure hears of the frame rate
        // twice and reloads twice; harmless, and what cameras have seen.
        {frameRate && exposure, "ExposureValue", {"FrameRate"}},
        {frameRate && exposure, "FrameRate", {"ExposureValue"}},
        {frameRate, "StreamBytesPerSecond", {"FrameRate"}},
        {true, "PixelFormat", {"Width", "Height", "RegionX", "RegionY", "FrameRate"}},
    };
    for (const Rule& rule : rules)
        if (rule.applies)
            if (tTcStatus linked = Link(attributes, rule.from, rule.to); linked.Failed())
                return linked;
    return tTcStatus::Success;
}
