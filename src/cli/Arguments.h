// Reading a command's arguments: its own flags and options with values, the
// common options it takes, and its positional arguments. Problems become a
// usage error before the library is touched.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "Commands.h"
#include "tessra.h"

namespace cli {

// The common options, as given.
struct CameraOptions {
    eTcAccess access = TcAccessMaster;
    bool discovery = true;
};

// A flag of the command's own ("--json").
struct sFlag {
    const char* name;
    bool* set;
};

// A command's own option that takes a value ("-n 10", "--seconds 2").
struct sValueOption {
    const char* shortName; // may be null
    const char* longName;
    std::string* value; // set when the option is given
};

// How many positional arguments the command takes, and what to say
// otherwise. With `camera`, the first one names a camera.
struct sPositionals {
    size_t least;
    size_t most;
    const char* problem;
    bool camera;
};
constexpr size_t kNoLimit = SIZE_MAX;

// Splits argv into the command's flags and values, the common options and
// the positional arguments. Answers 0 to go on, or 2 after reporting the
// usage error: an unknown option, a missing value, a wrong count, or a
// camera not named by an address under --no-discovery.
int ParseArguments(const sCommand& command, int argc, char** argv,
                   std::initializer_list<sFlag> flags, std::initializer_list<sValueOption> values,
                   const sPositionals& positionals, CameraOptions& options,
                   std::vector<std::string>& positional);

// "--help" or "-h" anywhere among the arguments.
bool AsksForHelp(int argc, char** argv);

// The command's usage, what it does and the common options it takes, on
// standard output; returns 0.
int Help(const sCommand& command);

// "tessra: PROBLEM" and the command's usage on standard error; returns 2.
int UsageError(const std::string& problem, const sCommand& command);

// Parses a whole unsigned 32-bit number, decimal or 0x-hexadecimal.
bool ParseUint32(const std::string& text, uint32_t& value);

// Parses a time in seconds above 0 and at most a day.
bool ParseSeconds(const std::string& text, double& seconds);

// Parses a dotted IPv4 address into network byte order.
bool ParseIpv4(const std::string& text, uint32_t& address);

} // namespace cli
