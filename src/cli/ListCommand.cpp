#include <chrono>
#include <cstdio>
#include <thread>

#include "Cli.h"
#include "Commands.h"

namespace cli {

namespace {
constexpr const char* kUsage = "tessra list [SECONDS]   (waits SECONDS for cameras, 2 by default)";
constexpr uint32_t kMaxListed = 50;
} // namespace

int List(int argc, char** argv)
{
    uint32_t seconds = 2;
    if (argc > 1 || (argc == 1 && !ParseUint32(argv[0], seconds)))
        return UsageError("list takes at most a number of seconds", kUsage);
    Library library;
    if (library.Status() != TcErrNone)
        return Fail("initialisation", library.Status());
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    sTcCameraInfo cameras[kMaxListed];
    uint32_t total = 0;
    uint32_t listed = TcCameraList(cameras, kMaxListed, &total);
    std::printf("%u camera(s) reachable:\n", total);
    for (uint32_t i = 0; i < listed; ++i)
        PrintCamera(cameras[i]);
    listed = TcCameraListUnreachable(cameras, kMaxListed, &total);
    if (total > 0) {
        std::printf("%u camera(s) seen but not reachable (another subnet?):\n", total);
        for (uint32_t i = 0; i < listed; ++i)
            PrintCamera(cameras[i]);
    }
    return 0;
}

} // namespace cli
