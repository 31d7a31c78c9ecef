// The tessra commands. Each takes the arguments after its own name and
// returns the process's exit code: 0 done, 1 failed, 2 usage error, 130
// interrupted (grab).
#pragma once

namespace cli {

// The common options a command takes besides its own.
enum eCommonOption : unsigned {
    kOptionMonitor = 1,     // --monitor: open without taking control
    kOptionNoDiscovery = 2, // --no-discovery: reach the camera by its address only
};

struct sCommand {
    const char* name;
    const char* arguments; // what follows the name in the usage line
    const char* summary;   // one line for the overview
    const char* details;   // what --help says after the usage line
    unsigned common;       // eCommonOption bits
    int (*run)(const sCommand& command, int argc, char** argv);
};

extern const sCommand kVersionCommand;
extern const sCommand kListCommand;
extern const sCommand kInfoCommand;
extern const sCommand kIpCommand;
extern const sCommand kDumpCommand;
extern const sCommand kGetCommand;
extern const sCommand kSetCommand;
extern const sCommand kRunCommand;
extern const sCommand kRegsCommand;
extern const sCommand kGrabCommand;
extern const sCommand kStreamCommand;
extern const sCommand kEventsCommand;
extern const sCommand kAdjustCommand;
extern const sCommand kPlanCommand;
extern const sCommand kDoctorCommand;

} // namespace cli
