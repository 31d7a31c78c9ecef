#include <arpa/inet.h>
#include <cstdio>

#include "Cli.h"
#include "Commands.h"

namespace cli {

namespace {
constexpr const char* kUsage = "tessra info ADDRESS";
} // namespace

int Info(int argc, char** argv)
{
    in_addr parsed{};
    if (argc != 1 || inet_pton(AF_INET, argv[0], &parsed) != 1)
        return UsageError("info takes one IPv4 address", kUsage);
    Library library;
    if (library.Status() != TcErrNone)
        return Fail("initialisation", library.Status());
    sTcCameraInfo info{};
    sTcIpSettings settings{};
    eTcError status = TcCameraInfoByAddr(parsed.s_addr, &info, &settings);
    if (status != TcErrNone)
        return Fail(std::string("no camera at ") + argv[0], status);
    PrintCamera(info);
    char current[INET_ADDRSTRLEN];
    in_addr currentAddress{settings.CurrentAddress};
    inet_ntop(AF_INET, &currentAddress, current, sizeof current);
    std::printf("  IP configuration mode %u (supported %u), address %s\n", settings.Mode,
                settings.SupportedModes, current);
    return 0;
}

} // namespace cli
