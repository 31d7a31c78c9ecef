// Translation of errno values into internal status codes, by meaning.
#pragma once

#include "core/Status.h"

// For events, timers, threads, waits and other non-socket system calls.
tTcStatus TcTranslateSystemError(int error);

// For failed sends and receives on sockets.
tTcStatus TcTranslateSocketError(int error);
