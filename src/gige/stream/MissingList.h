// The packet ids of one block found missing and not yet recovered, each
// marked as already asked for again or not. Kept as ascending runs of ids:
// a block's losses come in runs (a gap, the tail after a stall), so a list
// covering thousands of ids is a handful of entries, and the entries a
// tracker reserves up front carry a normal stream without allocating.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class cTcMissingList {
public:
    cTcMissingList();

    bool Empty() const { return runs.empty(); }
    void Clear() { runs.clear(); }

    // Lists the ids first..last that are not listed yet, as not requested.
    // Returns how many it listed (fewer when memory ran out).
    uint32_t Add(uint32_t first, uint32_t last);
    // How many of the ids first..last are listed.
    uint32_t CountIn(uint32_t first, uint32_t last) const;
    // Takes the id off the list; false when it was not on it (or, short of
    // memory, could not be taken off).
    bool Remove(uint32_t id);

    // Marks every listed id that was not requested yet as requested and
    // calls request(first, last) once per run of consecutive such ids, in
    // ascending order. Returns how many ids it marked.
    template <class Request>
    uint32_t RequestNew(Request&& request)
    {
        uint32_t marked = 0;
        for (Run& run : runs) {
            if (run.requested)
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
    };

    // Entries reserved per list; a stream that loses more allocates.
    static constexpr size_t kReserved = 16;

    // The first run that ends at or after id.
    size_t FirstEndingFrom(uint32_t id) const;
    bool Insert(size_t at, Run run);
    // Joins neighbouring runs with the same mark, so that consecutive ids
    // still to be requested always form one run.
    void Coalesce();

    std::vector<Run> runs; // ascending, disjoint
};
