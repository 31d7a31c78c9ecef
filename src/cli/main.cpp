// tessra: command-line tool over the library's public interface.
#include <cstdio>
#include <cstring>

#include "Commands.h"

namespace {

struct Command {
    const char* name;
    int (*run)(int argc, char** argv);
    const char* summary;
};

constexpr Command kCommands[] = {
    {"version", cli::Version, "initialise the library and print its version"},
    {"list", cli::List, "[SECONDS]  list the cameras found (waits 2 s by default)"},
    {"info", cli::Info, "ADDRESS  describe the camera at an IPv4 address"},
    {"dump", cli::Dump, "CAMERA  every readable attribute as name = value"},
    {"get", cli::Get, "CAMERA NAME...  print attributes"},
    {"set", cli::Set, "CAMERA NAME=VALUE...  write attributes and print them back"},
    {"run", cli::Run, "CAMERA COMMAND  run a command attribute"},
    {"grab", cli::Grab, "CAMERA [-n N] [-o DIR]  save N frames as .pgm/.ppm files"},
    {"stream", cli::Stream, "CAMERA [--seconds S]  stream and print rates and frame counts"},
    {"events", cli::Events, "CAMERA [--seconds S] [--acquire]  print the camera's events"},
};

int Usage()
{
    std::fprintf(stderr, "usage: tessra COMMAND [ARGUMENTS]\ncommands:\n");
    for (const Command& command : kCommands)
        std::fprintf(stderr, "  %-8s %s\n", command.name, command.summary);
    std::fprintf(stderr,
                 "CAMERA is a unique id (decimal or 0x-hex), an IPv4 address, a serial text\n"
                 "or a display name. --monitor opens it without taking control.\n"
                 "tessra COMMAND --help describes a command.\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage();
    for (const Command& command : kCommands)
        if (std::strcmp(argv[1], command.name) == 0)
            return command.run(argc - 2, argv + 2);
    return Usage();
}
