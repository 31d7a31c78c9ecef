// The one place where internal status codes become public ones.
#pragma once

#include "core/Status.h"

// Below 1000 unchanged; 1000 -> 21; 1003 and 1009 -> 10; any other -> 2.
eTcError TcFold(tTcStatus internal);
