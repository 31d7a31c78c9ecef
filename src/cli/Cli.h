// What every tessra command shares: the library for the length of a
// command, status texts, finding and opening a camera, usage errors.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "tessra.h"

namespace cli {

// Initialises the library for the length of a command.
class Library {
public:
    Library();
    ~Library();
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    eTcError Status() const { return status; }

private:
    eTcError status;
};

// The public status's text, as the library documents it.
const char* StatusText(eTcError status);

// "tessra: WHAT: TEXT (status N)" on standard error; returns the exit code 1.
int Fail(const std::string& what, eTcError status);

// "tessra: PROBLEM" and the command's usage on standard error; returns 2.
int UsageError(const std::string& problem, const char* usage);

void PrintCamera(const sTcCameraInfo& info);

// Parses a whole unsigned 32-bit number, decimal or 0x-hexadecimal.
bool ParseUint32(const char* text, uint32_t& value);

// An open camera, closed when it goes. CAMERA is a unique id (decimal or
// 0x-hex), an IPv4 address (opened by address), a serial text or a display
// name; ids, serials and names wait a few seconds for discovery to see it.
class OpenCamera {
public:
    OpenCamera() = default;
    ~OpenCamera();
    OpenCamera(const OpenCamera&) = delete;
    OpenCamera& operator=(const OpenCamera&) = delete;

    eTcError Open(const std::string& camera, eTcAccess access);
    hTcCamera Handle() const { return handle; }

private:
    hTcCamera handle = nullptr;
};

// The options every camera command takes before its own arguments.
struct CameraOptions {
    eTcAccess access = TcAccessMaster;
};

// Separates the common options, wherever they stand, from the positional
// arguments; false (with the problem) on an option it does not know.
bool SplitArguments(int argc, char** argv, CameraOptions& options,
                    std::vector<std::string>& positional, std::string& problem);

// The arguments of a camera command: the common options wherever they
// stand, then between least and most positional ones (most 0: no limit).
// Answers 0 to go on, or the exit code of the usage error it reported.
struct sCommandShape {
    const char* usage;
    size_t least;
    size_t most;
    const char* problem; // what to say when the count is wrong
};
int ParseCameraCommand(int argc, char** argv, const sCommandShape& shape, CameraOptions& options,
                       std::vector<std::string>& positional);

// "--help" or "-h" anywhere among the arguments.
bool AsksForHelp(int argc, char** argv);

// The usage and what the command does, on standard output; returns 0.
int Help(const char* usage, const char* details);

// A command's own option that takes a value ("-n 10", "--seconds 2").
struct sValueOption {
    const char* shortName; // may be null
    const char* longName;
    std::string* value; // set when the option is given
};

// Takes the command's own options and their values out of argv (argc
// shrinks), leaving the rest for ParseCameraCommand; false with the problem
// when an option lacks its value.
bool TakeValueOptions(int& argc, char** argv, std::initializer_list<sValueOption> options,
                      std::string& problem);

// Takes "-s/--seconds S" (fallback when absent) out of argv: a time above 0
// and at most a day. Otherwise false after a usage error was printed, and
// usageStatus holds the command's exit status.
bool TakeSeconds(int& argc, char** argv, const char* fallback, const char* usage, double& seconds,
                 int& usageStatus);

// Runs body(handle) with the library started and CAMERA open, reporting a
// failure on the way; the camera is closed and the library stopped after.
template <class Body>
int WithCamera(const std::string& camera, const CameraOptions& options, Body&& body)
{
    Library library;
    if (library.Status() != TcErrNone)
        return Fail("initialisation", library.Status());
    OpenCamera opened;
    if (eTcError status = opened.Open(camera, options.access); status != TcErrNone)
        return Fail("opening camera " + camera, status);
    return body(opened.Handle());
}

} // namespace cli
