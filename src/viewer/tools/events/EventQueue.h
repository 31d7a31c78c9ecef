// Camera events on their way from the library's event thread to the event
// log window: appended there, taken on the user-interface thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include <tessra.h>

namespace orvisto {

class CEventQueue {
public:
    // A paused log keeps what arrives; beyond this many events the oldest
    // go, so a camera that never stops cannot exhaust memory.
    static constexpr std::size_t kCapacity = 100000;

    // Any thread. Appends the records in order; false once closed (nothing
    // is appended then, and nobody should be told).
    bool Append(const sTcCameraEvent* events, std::uint32_t count);
    // Everything queued, oldest first; the queue is empty afterwards.
    std::vector<sTcCameraEvent> TakeAll();
    // No event is appended after this returns.
    void Close();
    std::size_t Size() const;

private:
    mutable std::mutex mutex_;
    std::deque<sTcCameraEvent> pending_; // guarded by mutex_
    bool closed_ = false;                // guarded by mutex_
};

} // namespace orvisto
