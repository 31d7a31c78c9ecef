// tessra: command-line tool over the library's public interface.
#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "tessra.h"

namespace {

int Usage()
{
    std::fprintf(
        stderr,
        "usage: tessra COMMAND\n"
        "commands:\n"
        "  version             initialise the library and print its version\n"
        "  list [SECONDS]      list the cameras found (waits SECONDS for them, 2 by default)\n"
        "  info ADDRESS        describe the camera at an IP address\n");
    return 2;
}

// Initialises the library for the length of a command.
struct Session {
    eTcError status;
    Session() : status(TcInitialize()) {}
    ~Session()
    {
        if (status == TcErrNone)
            TcUnInitialize();
    }
};

const char* AccessText(uint32_t access)
{
    return (access & TcAccessMaster) ? "master or monitor" : "monitor only";
}

void PrintCamera(const sTcCameraInfo& info)
{
    char name[sizeof info.DisplayName + 1] = {};
    std::memcpy(name, info.DisplayName, sizeof info.DisplayName);
    std::printf("  %-8u %-16s %-16s %-18s interface %u\n", info.UniqueId, info.SerialString, name,
                AccessText(info.PermittedAccess), info.InterfaceId);
}

int Version()
{
    Session library;
    if (library.status != TcErrNone) {
        std::fprintf(stderr, "tessra: initialisation failed with status %u\n", library.status);
        return 1;
    }
    uint32_t major = 0;
    uint32_t minor = 0;
    TcVersion(&major, &minor);
    std::printf("Tessra %u.%u\n", major, minor);
    return 0;
}

int List(int seconds)
{
    Session library;
    if (library.status != TcErrNone) {
        std::fprintf(stderr, "tessra: initialisation failed with status %u\n", library.status);
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    sTcCameraInfo cameras[50];
    uint32_t total = 0;
    uint32_t listed = TcCameraList(cameras, 50, &total);
    std::printf("%u camera(s) reachable:\n", total);
    for (uint32_t i = 0; i < listed; ++i)
        PrintCamera(cameras[i]);
    listed = TcCameraListUnreachable(cameras, 50, &total);
    if (total > 0) {
        std::printf("%u camera(s) seen but not reachable (another subnet?):\n", total);
        for (uint32_t i = 0; i < listed; ++i)
            PrintCamera(cameras[i]);
    }
    return 0;
}

int Info(const char* address)
{
    in_addr parsed{};
    if (inet_pton(AF_INET, address, &parsed) != 1)
        return Usage();
    Session library;
    if (library.status != TcErrNone)
        return 1;
    sTcCameraInfo info{};
    sTcIpSettings settings{};
    eTcError status = TcCameraInfoByAddr(parsed.s_addr, &info, &settings);
    if (status != TcErrNone) {
        std::fprintf(stderr, "tessra: no camera at %s (status %u)\n", address, status);
        return 1;
    }
    PrintCamera(info);
    char current[INET_ADDRSTRLEN];
    in_addr currentAddress{settings.CurrentAddress};
    inet_ntop(AF_INET, &currentAddress, current, sizeof current);
    std::printf("  IP configuration mode %u (supported %u), address %s\n", settings.Mode,
                settings.SupportedModes, current);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage();
    if (std::strcmp(argv[1], "version") == 0)
        return Version();
    if (std::strcmp(argv[1], "list") == 0)
        return List(argc > 2 ? std::atoi(argv[2]) : 2);
    if (std::strcmp(argv[1], "info") == 0 && argc > 2)
        return Info(argv[2]);
    return Usage();
}
