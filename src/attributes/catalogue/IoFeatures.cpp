/*
 * Builds the attributes of the sync outputs, sync inputs and strobes and publishes them into the
 * camera's attribute map. TcBuildIoFeatures runs the three features in a fixed order and stops at
 * the first failure. Each Build reads the I/O inquiry word, tests the bits of its own channels and
 * collects new attributes in local lists, which it publishes once all of them are made. An
 * unreadable inquiry counts as success with nothing published, whereas a failure to make or
 * publish an attribute is returned to the caller.
 */
#include "attributes/catalogue/IoFeatures.h"

#include "attributes/catalogue/Building.h"
#include "attributes/catalogue/IoAttributes.h"

namespace {

// Sizes both the name rows and the per-kind lists of the strobe build. A kind has the same index
// in both, so the two must change together.
constexpr unsigned kStrobeKinds = 4;

// The names and category of one channel.
struct SyncOutNames {
    const char* category;
    const char* mode;
    const char* invert;
};
// Indexed by channel number minus 1: output 3 finds its names in row 2.
constexpr SyncOutNames kSyncOuts[TcIoChannels] = {
    {"/IO/SyncOut/1", "SyncOut1Mode", "SyncOut1Invert"},
    {"/IO/SyncOut/2", "SyncOut2Mode", "SyncOut2Invert"},
    {"/IO/SyncOut/3", "SyncOut3Mode", "SyncOut3Invert"},
    {"/IO/SyncOut/4", "SyncOut4Mode", "SyncOut4Invert"},
};

struct StrobeNames {
    const char* category;
    const char* names[kStrobeKinds]; // mode, controlled duration, delay, duration
};
constexpr StrobeNames kStrobes[TcIoChannels] = {
    {"/IO/Strobe/1",
     {"Strobe1Mode", "Strobe1ControlledDuration", "Strobe1Delay", "Strobe1Duration"}},
    {"/IO/Strobe/2",
     {"Strobe2Mode", "Strobe2ControlledDuration", "Strobe2Delay", "Strobe2Duration"}},
    {"/IO/Strobe/3",
     {"Strobe3Mode", "Strobe3ControlledDuration", "Strobe3Delay", "Strobe3Duration"}},
    {"/IO/Strobe/4",
     {"Strobe4Mode", "Strobe4ControlledDuration", "Strobe4Delay", "Strobe4Duration"}},
};

// The shift brings the group's first bit down to bit 0 and the mask drops the bits of other
// groups. With four channels the mask is 0xF, so offered 0x40 with firstBit 4 gives 0x4 and the
// answer true.
bool AnyOffered(uint32_t offered, unsigned firstBit)
{
    return ((offered >> firstBit) & ((1u << TcIoChannels) - 1)) != 0;
}

} // namespace

bool pTcGigEIoFeature::ReadOffered(uint32_t& offered)
{
    // The reason for a failed read is dropped here, so callers can only treat it as nothing
    // offered and not as an error.
    return Registers().ReadUint32(TcRegIoInquiry, offered).Ok();
}

tTcStatus cTcGigEFeatureSyncOut::Build(cTcAttributeMap& camera)
{
    std::vector<Built> built;
    // Made before the inquiry is read, so a failure here fails the build whatever the camera
    // offers. It depends on no channel bit, but is still published only after the inquiry was
    // read.
    if (tTcStatus made = Make<cTcGigEAttrSyncOutGpoLevel>(built, "SyncOutGpoLevels", Registers());
        made.Failed())
        return made;
    uint32_t offered = 0;
    if (!ReadOffered(offered))
        return tTcStatus::Success;
    // Kept apart from the modes so that the modes of all offered outputs are published before the
    // first invert.
    std::vector<Built> inverts;
    for (unsigned output = 1; output <= TcIoChannels; ++output) {
        // Channels count from 1 and inquiry bits from 0: output 1 is tested at TcIoSyncOutBit
        // itself, output 2 one bit higher.
        if (!TcBitSet(offered, TcIoSyncOutBit + output - 1))
            continue;
        const SyncOutNames& names = kSyncOuts[output - 1];
        if (tTcStatus made = Make<cTcGigEAttrSyncOutMode>(built, names.mode, Registers(),
                                                          names.category, output);
            made.Failed())
            return made;
        if (tTcStatus made = Make<cTcGigEAttrSyncOutInvert>(inverts, names.invert, Registers(),
                                                            names.category, output);
            made.Failed())
            return made;
    }
    if (tTcStatus published = Publish(camera, built); published.Failed())
        return published;
    return Publish(camera, inverts);
}

tTcStatus cTcGigEFeatureSyncIn::Build(cTcAttributeMap& camera)
{
    uint32_t offered = 0;
    // One attribute serves the whole group of inputs, so a single offered input is enough to build
    // it.
    if (!ReadOffered(offered) || !AnyOffered(offered, TcIoSyncInBit))
        return tTcStatus::Success;
    std::vector<Built> built;
    if (tTcStatus made = Make<cTcGigEAttrSyncInGpiLevel>(built, "SyncInLevels", Registers());
        made.Failed())
        return made;
    return Publish(camera, built);
}

tTcStatus cTcGigEFeatureStrobe::Build(cTcAttributeMap& camera)
{
    uint32_t offered = 0;
    if (!ReadOffered(offered))
        return tTcStatus::Success;
    // Built strobe by strobe, published kind by kind.
    std::vector<Built> byKind[kStrobeKinds];
    for (unsigned strobe = 1; strobe <= TcIoChannels; ++strobe) {
        if (!TcBitSet(offered, TcIoStrobeBit + strobe - 1))
            continue;
        const StrobeNames& names = kStrobes[strobe - 1];
        tTcStatus made = Make<cTcGigEAttrStrobeMode>(byKind[0], names.names[0], Registers(),
                                                     names.category, strobe);
        // Each step runs only while the one before succeeded, so made still holds the first
        // failure when it is tested below.
        if (made.Ok())
            made = Make<cTcGigEAttrStrobeControlledDuration>(byKind[1], names.names[1], Registers(),
                                                             names.category, strobe);
        if (made.Ok())
            made = Make<cTcGigEAttrStrobeDelay>(byKind[2], names.names[2], Registers(),
                                                names.category, strobe);
        if (made.Ok())
            made = Make<cTcGigEAttrStrobeDuration>(byKind[3], names.names[3], Registers(),
                                                   names.category, strobe);
        if (made.Failed())
            return made;
    }
    // With strobes 1 and 3 offered the order is Strobe1Mode, Strobe3Mode,
    // Strobe1ControlledDuration, Strobe3ControlledDuration, and so on. With no strobe offered the
    // four lists are empty.
    for (std::vector<Built>& kind : byKind)
        if (tTcStatus published = Publish(camera, kind); published.Failed())
            return published;
    return tTcStatus::Success;
}

tTcStatus TcBuildIoFeatures(const sTcCatalogueTarget& target)
{
    tTcStatus built = TcBuildFeature<cTcGigEFeatureSyncOut>(target, "/IO/SyncOut");
    if (built.Ok())
        built = TcBuildFeature<cTcGigEFeatureSyncIn>(target, "/IO/SyncIn");
    if (built.Ok())
        built = TcBuildFeature<cTcGigEFeatureStrobe>(target, "/IO/Strobe");
    return built;
}
