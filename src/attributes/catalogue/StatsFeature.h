// The stream statistics ("/Stats", built after the GigE group): a copy of
// the collector's published statistics that answers every statistics get
// made within 20 ms of the copy, so a burst of reads sees one consistent
// record and asks the collector once.
#pragma once

#include <chrono>
#include <cstdint>
#include <initializer_list>

#include "attributes/Catalogue.h"
#include "attributes/GigEFeature.h"
#include "gige/stream/StreamReceiver.h"

class cTcGigESession;

class cTcGigEFeatureStats : public pTcGigEFeature {
public:
    cTcGigEFeatureStats(pTcRegInterface& registers, cTcGigESession& session);

    // Adds the statistics to the camera's map and this feature's index; the
    // feature must already sit in the camera's feature map.
    tTcStatus Build(cTcAttributeMap& camera);

    // The copy, refreshed first when it is older than 20 ms. Without a
    // receiver (before the first stream start) the last copy stays: zeros
    // at first.
    const sTcStreamStats& Snapshot();
    // The loss causes, copied along with the statistics.
    const sTcStreamCauses& CausesSnapshot();
    bool Streaming() const;
    bool UsesFilter() const;

    static constexpr std::chrono::milliseconds kRefreshAfter{20};

private:
    template <class Kind, class... Arguments>
    tTcStatus Publish(cTcAttributeMap& camera, const char* name, Arguments&&... arguments);
    template <class Record>
    struct sNamedCount {
        const char* name;
        uint32_t Record::*count;
    };
    template <class Record>
    tTcStatus PublishCounts(cTcAttributeMap& camera,
                            std::initializer_list<sNamedCount<Record>> counts);

    cTcGigESession& session;
    sTcStreamStats copy;
    sTcStreamCauses causesCopy;
    std::chrono::steady_clock::time_point copied;
    bool everCopied = false;
};

// Nothing without a control session (register fakes).
tTcStatus TcBuildStatsFeature(const sTcCatalogueTarget& target);
