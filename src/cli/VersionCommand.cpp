#include <cstdio>

#include "Cli.h"
#include "Commands.h"

namespace cli {

int Version(int argc, char**)
{
    if (argc != 0)
        return UsageError("version takes no arguments", "tessra version");
    Library library;
    if (library.Status() != TcErrNone)
        return Fail("initialisation", library.Status());
    uint32_t major = 0;
    uint32_t minor = 0;
    TcVersion(&major, &minor);
    std::printf("Tessra %u.%u\n", major, minor);
    return 0;
}

} // namespace cli
