// tessra: command-line tool over the library's public interface.
#include <cstdio>
#include <cstring>

#include "tessra.h"

namespace {

int Usage()
{
    std::fprintf(stderr,
                 "usage: tessra COMMAND\n"
                 "commands:\n"
                 "  version   initialise the library and print its version\n");
    return 2;
}

int Version()
{
    eTcError status = TcInitialize();
    if (status != TcErrNone) {
        std::fprintf(stderr, "tessra: initialisation failed with status %u\n", status);
        return 1;
    }
    uint32_t major = 0;
    uint32_t minor = 0;
    TcVersion(&major, &minor);
    std::printf("Tessra %u.%u\n", major, minor);
    TcUnInitialize();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage();
    if (std::strcmp(argv[1], "version") == 0)
        return Version();
    return Usage();
}
