#include <cstdio>

#include "Cli.h"
#include "Commands.h"

namespace cli {

namespace {
constexpr const char* kUsage = "tessra run [--monitor] CAMERA COMMAND";
} // namespace

int Run(int argc, char** argv)
{
    CameraOptions options;
    std::vector<std::string> positional;
    if (int usage = ParseCameraCommand(argc, argv,
                                       {kUsage, 2, 2, "run takes a camera and one command name"},
                                       options, positional))
        return usage;
    return WithCamera(positional[0], options, [&](hTcCamera camera) {
        if (eTcError status = TcCommandRun(camera, positional[1].c_str()); status != TcErrNone)
            return Fail("run " + positional[1], status);
        std::printf("%s done\n", positional[1].c_str());
        return 0;
    });
}

} // namespace cli
