// How a command passes between its caller and the controller thread without
// needless sleeps. A caller whose device answers within microseconds
// watches its command's event for a moment before it sleeps, so the answer
// wakes nobody; after answering a caller the controller watches for that
// caller's next command before it goes back to poll, and a command queued
// while it watches needs no signal. Each watch lasts twice what it waits for
// typically, and none happens where it would not pay: for a slower device
// or caller, for a second caller at once, or on the core the other side
// last ran on, which a watch would only keep it from.
//
// Caller-side members run on any thread, controller-side ones on the
// controller's thread; all state is atomic and only steers the watches,
// so lost updates between callers merely blur an estimate.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

class cTcHandOff {
public:
    using tNanoseconds = std::chrono::nanoseconds;

    // A caller watches for its answer this long at most; not at all for a
    // device whose round trip is typically longer.
    static constexpr std::chrono::microseconds kMaxCallerWatch{200};
    // The controller watches for a caller's next command this long at most;
    // not at all when callers typically take longer to come back.
    static constexpr std::chrono::microseconds kMaxControllerWatch{50};

    // ---- Caller side ----
    // After queuing a command: whether the controller must be woken (it is
    // not watching, or stopped watching before it could see the command).
    bool Queued();
    // After queuing a command it will wait for: how long this caller may
    // watch its event before sleeping; zero to sleep at once.
    tNanoseconds BeginWait();
    // The wait is over; took counts from before the command was queued.
    void EndWait(tNanoseconds watched, tNanoseconds took);

    // ---- Controller side ----
    // A waiting caller's command was answered.
    void Answered();
    // Watches for the next command for the allowed time. The controller
    // must then look at its queue under its lock: a command queued at the
    // end of the watch is known there only.
    void WatchForNext();

    // The allowances as they stand, for tests.
    tNanoseconds CallerWatch() const;
    tNanoseconds ControllerWatch() const;

private:
    std::atomic<int64_t> typicalRoundTrip{0}; // ns; 0 until the first
    std::atomic<int64_t> typicalGap{0};       // answer to next command, ns
    std::atomic<int64_t> answeredAt{0};       // steady clock, ns
    std::atomic<bool> callerWatching{false};
    std::atomic<int> callerCpu{-1};
    std::atomic<int> controllerCpu{-1};
    std::atomic<bool> controllerWatching{false};
    std::atomic<uint64_t> arrivals{0}; // only tells a watching controller to look
};
