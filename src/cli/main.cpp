// tessra: command-line tool over the library's public interface.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Arguments.h"
#include "Commands.h"

namespace {

using cli::sCommand;

// Overview prints the commands in this order, and Find sees only what is listed here, so a command
// left out can be neither run nor shown.
const sCommand* const kCommands[] = {
    &cli::kListCommand,   &cli::kInfoCommand,   &cli::kIpCommand,      &cli::kDumpCommand,
    &cli::kGetCommand,    &cli::kSetCommand,    &cli::kRunCommand,     &cli::kGrabCommand,
    &cli::kStreamCommand, &cli::kEventsCommand, &cli::kRegsCommand,    &cli::kAdjustCommand,
    &cli::kPlanCommand,   &cli::kDoctorCommand, &cli::kVersionCommand,
};

void Overview(FILE* out)
{
    std::fprintf(out, "usage: tessra COMMAND [ARGUMENTS]   (tessra COMMAND --help describes one)\n"
                      "commands:\n");
    for (const sCommand* command : kCommands)
        std::fprintf(out, "  %-8s %s\n", command->name, command->summary);
    std::fprintf(out,
                 "CAMERA is a unique id (decimal or 0x-hex), an IPv4 address, a serial text or a\n"
                 "display name, as tessra list shows them.\n"
                 "Common options: --monitor opens a camera without taking control; --no-discovery\n"
                 "sends no discovery broadcasts (the camera is then named by its IPv4 address).\n"
                 "tessra --version prints the library's version.\n"
                 "Exit status: 0 done, 1 failed (the message says what and why), 2 bad arguments\n"
                 "(nothing was sent to a camera), 130 grab interrupted by Ctrl-C.\n");
}

// The match is exact and case-sensitive; nullptr tells main to report an unknown command.
const sCommand* Find(const char* name)
{
    for (const sCommand* command : kCommands)
        if (std::strcmp(name, command->name) == 0)
            return command;
    return nullptr;
}

// Neither option takes a value, so main can move each one as a single argument without looking at
// what follows it.
bool IsCommonOption(const char* argument)
{
    return std::strcmp(argument, "--monitor") == 0 || std::strcmp(argument, "--no-discovery") == 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Common options may stand before the command: they go after its name.
    std::vector<char*> leading;
    int at = 1;
    while (at < argc && IsCommonOption(argv[at]))
        leading.push_back(argv[at++]);
    // Reached with no arguments, and also when only common options were given: for "tessra
    // --monitor" both at and argc are 2. Usage then goes to stderr, while a requested help text
    // goes to stdout with status 0.
    if (at >= argc) {
        Overview(stderr);
        return 2;
    }
    const char* word = argv[at];
    if (std::strcmp(word, "--help") == 0 || std::strcmp(word, "-h") == 0 ||
        std::strcmp(word, "help") == 0) {
        Overview(stdout);
        return 0;
    }
    // The option is turned into the command's own name, so it takes the same lookup and run path
    // as the typed command.
    if (std::strcmp(word, "--version") == 0 || std::strcmp(word, "-V") == 0)
        word = cli::kVersionCommand.name;
    const sCommand* command = Find(word);
    if (!command) {
        std::fprintf(stderr, "tessra: unknown command \"%s\"\n", word);
        Overview(stderr);
        return 2;
    }
    std::vector<char*> arguments(argv + at + 1, argv + argc);
    // For "tessra --monitor info X" the command receives "X --monitor": its own name is dropped,
    // and positional arguments keep their places because the moved options come last.
    arguments.insert(arguments.end(), leading.begin(), leading.end());
    const int count = static_cast<int>(arguments.size());
    if (cli::AsksForHelp(count, arguments.data()))
        return cli::Help(*command);
    return command->run(*command, count, arguments.data());
}
