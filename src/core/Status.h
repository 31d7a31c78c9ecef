// Internal status codes. Values below 1000 are the public eTcError codes;
// values from 1000 up never leave the library (see api/StatusFold.h).
#pragma once

#include <cstdint>

#include "tessra.h"

using tTcStatus = uint32_t;

enum : tTcStatus {
    TcIntNotSupported = 1000,  // default body of a virtual operation
    TcIntAlreadyExists = 1001, // already exists, running or in use
    TcIntUnexpectedKind = 1002,
    TcIntNoMemory = 1003,
    TcIntSystemFailure = 1004, // unexpected failure of a system call or wait
    TcIntEmpty = 1006,         // nothing to take
    TcIntLength = 1007,        // a length is outside its limit
    TcIntUnreachable = 1008,   // the peer's port is unreachable
    TcIntNetwork = 1009,       // network layer unavailable
    TcIntMalformed = 1010,     // malformed packet; also end of an iteration
};
