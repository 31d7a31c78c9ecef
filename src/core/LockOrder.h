// The order in which the library's locks may be taken; docs/threading.md
// gives it with the reasons. Every lock has a rank: a name and a level. A
// thread may take a lock only while every lock it holds has a lower level,
// or take again a recursive lock it holds already.
//
// Builds with TESSRA_LOCK_ORDER_CHECK (the debug and sanitizer presets)
// check every blocking acquisition and abort with both locks' names when the
// order is broken, so a test that runs a path proves its order without
// having to hit the deadlock. Other builds compile the checks away.
#pragma once

#include <cstdint>

enum class eTcLockLevel : uint8_t {
    LibraryState = 10,   // one Initialize or UnInitialize at a time
    HandleMap = 20,      // handles and the calls in flight on them
    Camera = 30,         // one camera object and its session
    Frames = 32,         // a camera's frame slots, frame map and capture state
    CameraManager = 35,  // the manager's own lock (kept for its base)
    CallbackTables = 40, // link and camera-event registrations
    BusTable = 50,       // the bus manager's camera records
    BusSeeks = 52,       // callers waiting for seek answers
    Transport = 60,      // the transport's device entries and sessions
    DeviceMap = 70,      // what discovery knows of each device
    DiscovererSeeks = 72,
    SessionObserver = 74,  // a session's owner, held while it is told of a loss or return
    RingResendRoutes = 76, // the packet-ring engine's way to each session's controller
    ThreadLoop = 80,       // a worker's, drone's or looper's own state
    FilterRequests = 81,   // a packet-filter stream's requests, held while one goes to the device
    RingStreams = 82,      // the packet-ring engine's streams
    RingStream = 83,       // one ring stream's assembler and requests
    FrameQueue = 84,       // one queue of frames between two threads
    StreamStats = 86,      // a stream receiver's published statistics
    JobThreads = 88,
    ThreadJoin = 90, // starting, waiting for and joining one thread
    Admission = 94,  // calls admitted while the library is ready
    Event = 96,      // one event's value and waiters
    Trace = 99,      // the debug trace sink
};

struct sTcLockRank {
    const char* name;
    eTcLockLevel level;
    // Whether its holder may take it again. cTcLocker is recursive by
    // nature, but no lock of the library needs that: they are all declared
    // without, so a re-entry aborts in checked builds instead of passing.
    bool reentrant = false;
};

#ifdef TESSRA_LOCK_ORDER_CHECK
// Before a blocking acquisition: aborts when the calling thread holds a lock
// of this level or above, or holds this very lock and it is not recursive.
void TcLockOrderCheck(const void* lock, const sTcLockRank& rank, bool recursive);
// After any acquisition, and at each release.
void TcLockOrderTaken(const void* lock, const sTcLockRank& rank);
void TcLockOrderReleased(const void* lock);
inline constexpr bool kTcLockOrderChecked = true;
#else
inline void TcLockOrderCheck(const void*, const sTcLockRank&, bool)
{
}
inline void TcLockOrderTaken(const void*, const sTcLockRank&)
{
}
inline void TcLockOrderReleased(const void*)
{
}
inline constexpr bool kTcLockOrderChecked = false;
#endif
