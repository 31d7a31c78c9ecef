/*
 * Keeps one timed copy of the session's stream statistics and loss causes and publishes the
 * attributes that read it. The builder makes the feature, hands it to the camera's feature map and
 * only then adds the attributes, which, but for the filter version, keep a reference to the
 * feature. A read of a count or the frame rate comes back through the snapshot methods, which ask
 * the session again only once the copy has aged.
 */
#include "attributes/catalogue/StatsFeature.h"

#include <memory>
#include <new>
#include <utility>

#include "attributes/catalogue/Building.h"
#include "attributes/catalogue/StatsAttributes.h"
#include "gige/control/Session.h"

namespace {

constexpr const char* kPath = "/Stats";

} // namespace

cTcGigEFeatureStats::cTcGigEFeatureStats(pTcRegInterface& registers, cTcGigESession& owner)
    : pTcGigEFeature(registers), session(owner)
{
}

const sTcStreamStats& cTcGigEFeatureStats::Snapshot()
{
    auto now = std::chrono::steady_clock::now();
    // The comparison is strict: a read 19 ms after the copy reuses it, one at 20 ms refreshes it.
    // The flag forces the first copy, when the stored time means nothing yet.
    if (everCopied && now - copied < kRefreshAfter)
        return copy;
    // Each record is fetched into a local and taken over only on success, so a failed call leaves
    // the old values standing.
    sTcStreamStats fresh;
    if (session.GetStreamStats(fresh))
        copy = fresh;
    sTcStreamCauses freshCauses;
    if (session.GetStreamCauses(freshCauses))
        causesCopy = freshCauses;
    // The time is stored even when both calls failed, so a session with nothing to give is not
    // asked again until the interval has passed.
    copied = now;
    everCopied = true;
    return copy;
}

const sTcStreamCauses& cTcGigEFeatureStats::CausesSnapshot()
{
    // Refreshing through the one method keeps both records on the same clock. The reference
    // returned is to the member, so its values change with a later refresh.
    Snapshot();
    return causesCopy;
}

bool cTcGigEFeatureStats::Streaming() const
{
    return session.Streaming();
}

bool cTcGigEFeatureStats::UsesFilter() const
{
    return session.UsesFilter();
}

template <class Kind, class... Arguments>
tTcStatus cTcGigEFeatureStats::Publish(cTcAttributeMap& camera, const char* name,
                                       Arguments&&... arguments)
{
    pTcAttribute* added = nullptr;
    if (tTcStatus built =
            TcBuildHeld<Kind>(camera, name, added, std::forward<Arguments>(arguments)...);
        built.Failed())
        return built;
    // A successful build may still leave no attribute; there is then nothing to index, and that is
    // no error.
    return added ? AddAttribute(name, *added) : tTcStatus::Success;
}

template <class Record>
tTcStatus cTcGigEFeatureStats::PublishCounts(cTcAttributeMap& camera,
                                             std::initializer_list<sNamedCount<Record>> counts)
{
    for (const sNamedCount<Record>& c : counts)
        if (tTcStatus built = Publish<cTcGigEAttrCount<Record>>(camera, c.name, *this, c.count);
            built.Failed())
            return built;
    return tTcStatus::Success;
}

// Adds the attributes in a fixed order and stops at the first failure; those added before it are
// not taken back here.
tTcStatus cTcGigEFeatureStats::Build(cTcAttributeMap& camera)
{
    if (tTcStatus built = PublishCounts<sTcStreamStats>(
            camera,
            {
                {"StatPacketsReceived", &sTcStreamStats::packetsReceived},
                {"StatPacketsMissed", &sTcStreamStats::packetsMissed},
                {"StatPacketsErroneous", &sTcStreamStats::packetsErroneous},
                {"StatFramesDropped", &sTcStreamStats::framesDropped},
                {"StatFramesCompleted", &sTcStreamStats::framesCompleted},
            });
        built.Failed())
        return built;
    if (tTcStatus built = Publish<cTcGigEAttrFrameRate>(camera, "StatFrameRate", *this);
        built.Failed())
        return built;
    if (tTcStatus built = PublishCounts<sTcStreamStats>(
            camera,
            {
                {"StatPacketsRequested", &sTcStreamStats::packetsRequested},
                {"StatPacketsResent", &sTcStreamStats::packetsResent},
            });
        built.Failed())
        return built;
    // Where the packets went, beside the counts above.
    if (tTcStatus built = PublishCounts<sTcStreamCauses>(
            camera,
            {
                {"StatPacketsHostDropped", &sTcStreamCauses::hostDropped},
                {"StatPacketsRecovered", &sTcStreamCauses::recovered},
                {"StatPacketsGivenUp", &sTcStreamCauses::givenUp},
                {"StatPacketsLate", &sTcStreamCauses::late},
                {"StatPacketsDuplicate", &sTcStreamCauses::duplicate},
                {"StatPacketsReordered", &sTcStreamCauses::reordered},
                {"StatPacketsWrongSender", &sTcStreamCauses::wrongSender},
            });
        built.Failed())
        return built;
    if (tTcStatus built = Publish<cTcGigEAttrFilterDriver>(camera, "StatDriverType", *this);
        built.Failed())
        return built;
    return Publish<cTcGigEAttrFilterVersion>(camera, "StatFilterVersion");
}

tTcStatus TcBuildStatsFeature(const sTcCatalogueTarget& target)
{
    cTcGigESession* session = target.registers.Session();
    if (session == nullptr)
        return tTcStatus::Success;
    std::unique_ptr<cTcGigEFeatureStats> feature(
        new (std::nothrow) cTcGigEFeatureStats(target.registers, *session));
    if (!feature)
        return tTcStatus::NoMemory;
    if (feature->Status().Failed())
        return feature->Status();
    // The reference is taken first because the move below empties the pointer, while the feature
    // is still needed for building.
    cTcGigEFeatureStats& held = *feature;
    if (tTcStatus added = target.features.Add(kPath, std::move(feature)); added.Failed())
        return added;
    return held.Build(target.attributes);
}
