// The packet ids of one block found missing and not yet recovered, each
// marked as already asked for again or not. Kept as ascending runs of ids:
// a block's losses come in runs (a gap, the tail after a stall), so a list
// covering thousands of ids is a handful of entries, and the entries a
// tracker reserves up front carry a normal stream without allocating.
//
// Each run not yet asked for carries when its gap was seen: the block's
// packet count then and the time, so that a gap is asked for only once the
// packet that fills it can no longer just be running late.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

// When a gap was seen: packets of its block taken in so far, and the time.
struct sTcGapSeen {
    uint32_t arrivals = 0;
    std::chrono::steady_clock::time_point at{};
};

class cTcMissingList {
public:
    cTcMissingList();

    bool Empty() const { return runs.empty(); }
    void Clear() { runs.clear(); }

    // Lists the ids first..last that are not listed yet, as not requested
    // and seen as given. Returns how many it listed (fewer when memory ran
    // out).
    uint32_t Add(uint32_t first, uint32_t last, const sTcGapSeen& seen = {});
    // How many of the ids first..last are listed.
    uint32_t CountIn(uint32_t first, uint32_t last) const;
    // Takes the id off the list; false when it was not on it (or, short of
    // memory, could not be taken off). wasRequested tells whether it had
    // been asked for.
    bool Remove(uint32_t id, bool* wasRequested = nullptr);
    // The earliest sighting among the runs not asked for yet; false when
    // every listed id has been asked for.
    bool EarliestUnrequested(sTcGapSeen& earliest) const;

    // Marks every listed id that was not requested yet as requested and
    // calls request(first, last) once per run of consecutive such ids, in
    // ascending order. Returns how many ids it marked.
    template <class Request>
    uint32_t RequestNew(Request&& request)
    {
        return RequestWhere([](const sTcGapSeen&) { return true; }, request);
    }
    // The same for the runs whose sighting isDue(seen) accepts.
    template <class IsDue, class Request>
    uint32_t RequestWhere(IsDue&& isDue, Request&& request)
    {
        uint32_t marked = 0;
        for (Run& run : runs) {
            if (run.requested || !isDue(run.seen))
                continue;
            run.requested = true;
            marked += run.last - run.first + 1;
            request(run.first, run.last);
        }
        if (marked > 0)
            Coalesce();
        return marked;
    }

private:
    struct Run {
        uint32_t first;
        uint32_t last;
        bool requested;
        sTcGapSeen seen; // of a run not requested yet
    };

    // Entries reserved per list; a stream that loses more allocates.
    static constexpr size_t kReserved = 16;

    // The first run that ends at or after id.
    size_t FirstEndingFrom(uint32_t id) const;
    bool Insert(size_t at, Run run);
    // Joins neighbouring runs with the same mark, so that consecutive ids
    // still to be requested always form one run; a joined run keeps the
    // earlier sighting, so none of its ids waits longer than it would alone.
    void Coalesce();

    std::vector<Run> runs; // ascending, disjoint
};
