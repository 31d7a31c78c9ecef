/*
 * Edits a sorted vector of disjoint id runs: a binary search finds the place, then runs are
 * inserted, shrunk, split or joined. Adding fills the holes between listed runs and joins
 * neighbours afterwards, while removing only cuts. A failed allocation is caught and shows in the
 * returned count or flag.
 */
#include "gige/stream/MissingList.h"

#include <algorithm>
#include <new>

cTcMissingList::cTcMissingList()
{
    try {
        runs.reserve(kReserved);
    } catch (const std::bad_alloc&) {
        // The list still works; it allocates when first used.
    }
}

size_t cTcMissingList::FirstEndingFrom(uint32_t id) const
{
    // Disjoint ascending runs have ascending ends too, which this search needs. The run found may
    // begin after the id: with 3-5 and 9-9 listed, id 6 gives 9-9, so callers check its first id
    // as well.
    auto found = std::lower_bound(runs.begin(), runs.end(), id,
                                  [](const Run& run, uint32_t value) { return run.last < value; });
    return static_cast<size_t>(found - runs.begin());
}

bool cTcMissingList::Insert(size_t at, Run run)
{
    try {
        runs.insert(runs.begin() + static_cast<std::ptrdiff_t>(at), run);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

uint32_t cTcMissingList::Add(uint32_t first, uint32_t last, const sTcGapSeen& seen)
{
    uint32_t added = 0;
    uint32_t cursor = first;
    size_t at = FirstEndingFrom(first);
    while (cursor <= last) {
        if (at == runs.size() || runs[at].first > last) {
            if (Insert(at, {cursor, last, false, seen}))
                added += last - cursor + 1;
            break;
        }
        if (runs[at].first > cursor) {
            // With 5-6 listed, adding 3-8 inserts 3-4 here, steps over 5-6 and then lists 7-8, so
            // four ids are counted as added.
            uint32_t end = runs[at].first - 1;
            if (!Insert(at, {cursor, end, false, seen}))
                break;
            added += end - cursor + 1;
            ++at;
        }
        if (runs[at].last >= last)
            break;
        // Cannot wrap, because this run ends below last.
        cursor = runs[at].last + 1;
        ++at;
    }
    Coalesce();
    return added;
}

uint32_t cTcMissingList::CountIn(uint32_t first, uint32_t last) const
{
    uint32_t count = 0;
    for (size_t at = FirstEndingFrom(first); at < runs.size() && runs[at].first <= last; ++at)
        count += std::min(last, runs[at].last) - std::max(first, runs[at].first) + 1;
    return count;
}

bool cTcMissingList::Remove(uint32_t id, bool* wasRequested)
{
    size_t at = FirstEndingFrom(id);
    if (at == runs.size() || runs[at].first > id)
        return false;
    Run& run = runs[at];
    if (wasRequested)
        *wasRequested = run.requested;
    if (run.first == run.last) {
        runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(at));
    } else if (id == run.first) {
        ++run.first;
    } else if (id == run.last) {
        --run.last;
    } else {
        // Without memory for the split the id stays listed and its packet
        // is taken as a duplicate: the block is given up, never completed
        // with a hole.
        Run tail{id + 1, run.last, run.requested, run.seen};
        if (!Insert(at + 1, tail))
            return false;
        // Indexed anew, since the insertion may have moved the runs and left the reference
        // dangling.
        runs[at].last = id - 1;
    }
    return true;
}

bool cTcMissingList::EarliestUnrequested(sTcGapSeen& earliest) const
{
    bool found = false;
    for (const Run& run : runs) {
        if (run.requested)
            continue;
        // The two minima are taken separately, so the result may pair one run's count with another
        // run's time.
        if (!found || run.seen.arrivals < earliest.arrivals)
            earliest.arrivals = run.seen.arrivals;
        if (!found || run.seen.at < earliest.at)
            earliest.at = run.seen.at;
        found = true;
    }
    return found;
}

void cTcMissingList::Coalesce()
{
    size_t kept = 0;
    for (size_t at = 0; at < runs.size(); ++at) {
        Run& before = runs[kept > 0 ? kept - 1 : 0];
        if (kept > 0 && before.last + 1 == runs[at].first &&
            before.requested == runs[at].requested) {
            before.last = runs[at].last;
            before.seen.arrivals = std::min(before.seen.arrivals, runs[at].seen.arrivals);
            before.seen.at = std::min(before.seen.at, runs[at].seen.at);
            continue;
        }
        // Compacts in place: kept never passes at, so no unread run is overwritten.
        runs[kept++] = runs[at];
    }
    runs.resize(kept);
}
