/*
 * Prints the library's major and minor version on one line, once the argument parser has accepted
 * the command line, and is offered to the tool through the command entry at the end.
 */
#include <cstdio>

#include "Cli.h"
#include "Commands.h"

namespace cli {

namespace {

int Version(const sCommand& command, int argc, char** argv)
{
    CameraOptions options;
    std::vector<std::string> positional;
    // A nonzero result ends the command and becomes its return value, before anything is printed
    // here.
    if (int usage =
            ParseArguments(command, argc, argv, {}, {}, {0, 0, "version takes no arguments", false},
                           options, positional))
        return usage;
    // The version needs no initialised library, and so no network.
    uint32_t major = 0;
    uint32_t minor = 0;
    TcVersion(&major, &minor);
    std::printf("Tessra %u.%u\n", major, minor);
    return 0;
}

} // namespace

const sCommand kVersionCommand = {
    "version",
    "",
    "print the library's version (also tessra --version)",
    "Prints the version of the Tessra library the tool runs with.\n",
    0,
    Version,
};

} // namespace cli
