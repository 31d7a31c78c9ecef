/*
 * Passes events between threads through a deque under one mutex, which each method holds for its
 * whole run. When room runs out the oldest events give way to the newest.
 */
#include "EventQueue.h"

#include <iterator>

namespace orvisto {

bool CEventQueue::Append(const sTcCameraEvent* events, std::uint32_t count)
{
    std::lock_guard guard(mutex_);
    if (closed_)
        return false;
    if (!events)
        return true;
    // A batch larger than the queue is cut to its newest part first: of 100005 events the first 5
    // are skipped.
    if (count > kCapacity) {
        events += count - kCapacity;
        count = static_cast<std::uint32_t>(kCapacity);
    }
    pending_.insert(pending_.end(), events, events + count);
    if (pending_.size() > kCapacity) {
        const auto excess = static_cast<std::ptrdiff_t>(pending_.size() - kCapacity);
        pending_.erase(pending_.begin(), std::next(pending_.begin(), excess));
    }
    return true;
}

std::vector<sTcCameraEvent> CEventQueue::TakeAll()
{
    std::lock_guard guard(mutex_);
    std::vector<sTcCameraEvent> taken(pending_.begin(), pending_.end());
    pending_.clear();
    return taken;
}

void CEventQueue::Close()
{
    std::lock_guard guard(mutex_);
    closed_ = true;
}

std::size_t CEventQueue::Size() const
{
    std::lock_guard guard(mutex_);
    return pending_.size();
}

} // namespace orvisto
