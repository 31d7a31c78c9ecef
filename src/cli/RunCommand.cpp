/*
 * Runs one command attribute by name on a camera opened through WithCamera, and turns the
 * library's status into a message and the exit code.
 */
#include <cstdio>

#include "Cli.h"
#include "Commands.h"

namespace cli {

namespace {

int Run(const sCommand& command, int argc, char** argv)
{
    CameraOptions options;
    std::vector<std::string> positional;
    if (int usage = ParseArguments(command, argc, argv, {}, {},
                                   {2, 2, "run takes a camera and one command name", true}, options,
                                   positional))
        return usage;
    return WithCamera(positional[0], options, [&](hTcCamera camera) {
        // The name is passed on as typed, with no check here, so an unknown command shows up as
        // the status of this call.
        if (eTcError status = TcCommandRun(camera, positional[1].c_str()); status != TcErrNone)
            return Fail("running " + positional[1] + " on camera " + positional[0], status);
        std::printf("%s done\n", positional[1].c_str());
        return 0;
    });
}

} // namespace

const sCommand kRunCommand = {
    "run",
    "CAMERA COMMAND",
    "run a command attribute (AcquisitionStart, ConfigFileSave, ...)",
    "Runs one command attribute of the camera, such as AcquisitionStart,\n"
    "AcquisitionStop, ConfigFileLoad or ConfigFileSave, and says when it is done.\n",
    kOptionNoDiscovery,
    Run,
};

} // namespace cli
