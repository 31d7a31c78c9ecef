// The time a stream receiver's reorder window runs on: the steady clock,
// or a test's own so that the window's rules are checked without waiting.
#pragma once

#include <chrono>

class pTcStreamClock {
public:
    using tTime = std::chrono::steady_clock::time_point;
    virtual ~pTcStreamClock() = default;
    virtual tTime Now() = 0;
};
