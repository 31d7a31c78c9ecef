/*
 * Finds out which triggers the camera offers and builds a feature for each. The acquisition
 * inquiry is read once and checked against a table of offers; each match is made, placed in the
 * camera's feature map and then told to build its attributes from its own register block. A
 * constant layout gives each trigger its addresses and names, so the feature classes differ only
 * in the layout they pass on. A failure at any step ends the whole build with its status.
 */
#include "attributes/catalogue/TriggerFeatures.h"

#include <memory>
#include <new>
#include <utility>

#include "attributes/catalogue/AcquisitionRegisters.h"
#include "attributes/catalogue/Building.h"
#include "attributes/catalogue/TriggerAttributes.h"

namespace {

// Bits of the register at the start of a trigger's block.
constexpr uint8_t kHasEvent = 0;
constexpr uint8_t kHasDelay = 1;

// Features keep a reference to their layout, so the layouts must outlive them, as these constants
// do.
constexpr sTcTriggerLayout kFrameStart{.path = "/Acquisition/Trigger/FrameStart",
                                       .block = 0x13400,
                                       .frameStart = true,
                                       .mode = "FrameStartTriggerMode",
                                       .event = "FrameStartTriggerEvent",
                                       .delay = "FrameStartTriggerDelay",
                                       .software = "FrameStartTriggerSoftware"};
constexpr sTcTriggerLayout kAcquiStart{.path = "/Acquisition/Trigger/AcqStart",
                                       .block = 0x134C0,
                                       .frameStart = false,
                                       .mode = "AcqStartTriggerMode",
                                       .event = "AcqStartTriggerEvent",
                                       .delay = "AcqStartTriggerDelay",
                                       .software = nullptr};
constexpr sTcTriggerLayout kAcquiEnd{.path = "/Acquisition/Trigger/AcqEnd",
                                     .block = 0x13500,
                                     .frameStart = false,
                                     .mode = "AcqEndTriggerMode",
                                     .event = "AcqEndTriggerEvent",
                                     .delay = "AcqEndTriggerDelay",
                                     .software = nullptr};
constexpr sTcTriggerLayout kAcquiEvent{.path = "/Acquisition/Trigger/AcqRec",
                                       .block = 0x13580,
                                       .frameStart = false,
                                       .mode = "AcqRecTriggerMode",
                                       .event = "AcqRecTriggerEvent",
                                       .delay = "AcqRecTriggerDelay",
                                       .software = nullptr};

// Turns each constructor into a plain function of one type, so the table can hold it; the result
// is null when memory runs out.
template <class Feature>
std::unique_ptr<pTcGigETriggerFeature> Make(pTcRegInterface& registers)
{
    return std::unique_ptr<pTcGigETriggerFeature>(new (std::nothrow) Feature(registers));
}

// The triggers in build order with the inquiry bit that offers each. The
// recorder trigger comes with the end trigger: it has no bit of its own.
struct Offer {
    uint8_t bit;
    const sTcTriggerLayout& layout;
    std::unique_ptr<pTcGigETriggerFeature> (*make)(pTcRegInterface&);
};
// An inquiry with bits 8 and 12 set builds the frame-start, end and recorder triggers, in that
// order.
const Offer kOffers[] = {
    {8, kFrameStart, Make<cTcGigEFeatureFrameStart>},
    {11, kAcquiStart, Make<cTcGigEFeatureAcquiStart>},
    {12, kAcquiEnd, Make<cTcGigEFeatureAcquiEnd>},
    {12, kAcquiEvent, Make<cTcGigEFeatureAcquiEvent>},
};

tTcStatus BuildFeature(const sTcCatalogueTarget& target, const Offer& offer)
{
    std::unique_ptr<pTcGigETriggerFeature> feature = offer.make(target.registers);
    if (!feature)
        return tTcStatus::NoMemory;
    // A feature that failed in its constructor is dropped here, before the map sees it.
    if (feature->Status().Failed())
        return feature->Status();
    // The move below empties the pointer, so the reference for the build is taken first. If that
    // build fails, the feature is not removed from the map here.
    pTcGigETriggerFeature& held = *feature;
    if (tTcStatus added = target.features.Add(offer.layout.path, std::move(feature));
        added.Failed())
        return added;
    return held.Build(target.attributes);
}

} // namespace

template <class Kind, class... Arguments>
tTcStatus pTcGigETriggerFeature::Publish(cTcAttributeMap& camera, const char* name,
                                         Arguments&&... arguments)
{
    // A build that succeeds without an attribute leaves this null, and there is then nothing to
    // index.
    pTcAttribute* added = nullptr;
    // The registers and the layout's path go in front of the caller's arguments, because the
    // constructors of the trigger attributes begin with these two.
    if (tTcStatus built = TcBuildHeld<Kind>(camera, name, added, Registers(), layout.path,
                                            std::forward<Arguments>(arguments)...);
        built.Failed())
        return built;
    return added ? AddAttribute(name, *added) : tTcStatus::Success;
}

tTcStatus pTcGigETriggerFeature::Build(cTcAttributeMap& camera)
{
    uint32_t offered = 0;
    if (tTcStatus read = Registers().ReadUint32(layout.block, offered); read.Failed())
        return read;
    // The source is built whatever the base register says. Each later step runs only while the
    // status is still good, so the first failure is the one returned.
    tTcStatus built =
        Publish<cTcGigEAttrTriggeringMode>(camera, layout.mode, layout.block, layout.frameStart);
    if (built.Ok() && TcBitSet(offered, kHasEvent))
        built = Publish<cTcGigEAttrTriggeringEvent>(camera, layout.event, layout.block);
    if (built.Ok() && TcBitSet(offered, kHasDelay))
        built = Publish<cTcGigEAttrTriggeringDelay>(camera, layout.delay, layout.block);
    // Only the frame-start layout names a software trigger; the null in the others skips it.
    if (built.Ok() && layout.software)
        built = Publish<cTcGigEAttrTriggeringCommand>(camera, layout.software);
    return built;
}

cTcGigEFeatureFrameStart::cTcGigEFeatureFrameStart(pTcRegInterface& registers)
    : pTcGigETriggerFeature(registers, kFrameStart)
{
}

cTcGigEFeatureAcquiStart::cTcGigEFeatureAcquiStart(pTcRegInterface& registers)
    : pTcGigETriggerFeature(registers, kAcquiStart)
{
}

cTcGigEFeatureAcquiEnd::cTcGigEFeatureAcquiEnd(pTcRegInterface& registers)
    : pTcGigETriggerFeature(registers, kAcquiEnd)
{
}

cTcGigEFeatureAcquiEvent::cTcGigEFeatureAcquiEvent(pTcRegInterface& registers)
    : pTcGigETriggerFeature(registers, kAcquiEvent)
{
}

tTcStatus TcBuildTriggerFeatures(const sTcCatalogueTarget& target)
{
    uint32_t inquiry = 0;
    if (tTcStatus read = target.registers.ReadUint32(TcRegAcqInquiry, inquiry); read.Failed())
        return read;
    if (TcBitSet(inquiry, TcAcqSingleTriggerBit))
        return tTcStatus::Success;
    // Triggers built before a failure are not taken back here, and the ones after it are not
    // tried.
    for (const Offer& offer : kOffers)
        if (TcBitSet(inquiry, offer.bit))
            if (tTcStatus built = BuildFeature(target, offer); built.Failed())
                return built;
    return tTcStatus::Success;
}
