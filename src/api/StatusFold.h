// The one place where internal status codes become public ones.
#pragma once

#include "core/Status.h"

// Public codes unchanged; NotSupported -> Unavailable; NoMemory and Network
// -> Resources; any other internal code -> InternalFault.
eTcError TcFold(tTcStatus internal);
