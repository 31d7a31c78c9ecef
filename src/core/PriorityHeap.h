// A binary max-heap by priority; equal priorities leave first in, first
// out. It holds its items by value, so an owning item (a std::unique_ptr)
// makes the heap the owner of what it holds. No lock of its own: its owner
// locks around every use.
#pragma once

#include <algorithm>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

#include "core/Status.h"

// Priority(item) gives an item's priority, larger first. Items are moved in
// and out, never copied.
template <class Item, auto Priority>
class cTcPriorityHeap {
public:
    // NoMemory when the heap cannot grow: a refused item is destroyed here.
    tTcStatus Push(Item item)
    {
        try {
            heap.push_back({std::move(item), nextSequence++});
        } catch (const std::bad_alloc&) {
            return tTcStatus::NoMemory;
        }
        std::push_heap(heap.begin(), heap.end(), LeavesLater);
        return tTcStatus::Success;
    }

    // Empty when there is nothing to take.
    tTcStatus Pop(Item& item)
    {
        if (heap.empty())
            return tTcStatus::Empty;
        std::pop_heap(heap.begin(), heap.end(), LeavesLater);
        item = std::move(heap.back().item);
        heap.pop_back();
        return tTcStatus::Success;
    }

    uint32_t Count() const { return static_cast<uint32_t>(heap.size()); }
    bool Empty() const { return heap.empty(); }

    // Hands every item, in no particular order, to a function and empties
    // the heap.
    template <class Function>
    void Drain(Function&& function)
    {
        std::vector<Entry> taken;
        taken.swap(heap);
        for (Entry& entry : taken)
            function(std::move(entry.item));
    }

private:
    struct Entry {
        Item item;
        uint64_t sequence;
    };

    static bool LeavesLater(const Entry& a, const Entry& b)
    {
        auto pa = Priority(a.item);
        auto pb = Priority(b.item);
        if (pa != pb)
            return pa < pb;
        return a.sequence > b.sequence;
    }

    std::vector<Entry> heap;
    uint64_t nextSequence = 0;
};
