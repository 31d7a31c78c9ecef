// Internal status codes. Values below 1000 are the public eTcError codes;
// values from 1000 up never leave the library (see api/StatusFold.h).
#pragma once

#include <cstdint>

#include "tessra.h"

using tTcStatus = uint32_t;

inline constexpr tTcStatus TcIntNotSupported = 1000;  // default body of a virtual operation
inline constexpr tTcStatus TcIntAlreadyExists = 1001; // already exists, running or in use
inline constexpr tTcStatus TcIntUnexpectedKind = 1002;
inline constexpr tTcStatus TcIntNoMemory = 1003;
inline constexpr tTcStatus TcIntSystemFailure = 1004; // unexpected failure of a system call or wait
inline constexpr tTcStatus TcIntEmpty = 1006;         // nothing to take
inline constexpr tTcStatus TcIntLength = 1007;        // a length is outside its limit
inline constexpr tTcStatus TcIntUnreachable = 1008;   // the peer's port is unreachable
inline constexpr tTcStatus TcIntNetwork = 1009;       // network layer unavailable
inline constexpr tTcStatus TcIntMalformed = 1010;     // malformed packet; also end of an iteration
inline constexpr tTcStatus TcIntNotOpen = 1011;       // the session or object is not open
inline constexpr tTcStatus TcIntNothingAsked = 1012;  // a request that names nothing to do
