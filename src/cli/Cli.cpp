#include "Cli.h"

#include <arpa/inet.h>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace cli {

namespace {

constexpr std::array<const char*, 23> kStatusTexts = {
    "No error",
    "Unexpected camera fault",
    "Unexpected fault in Tessra or driver",
    "Camera handle is invalid",
    "Bad parameter to API call",
    "Sequence of API calls is incorrect",
    "Camera or attribute not found",
    "Camera cannot be opened in the specified mode",
    "Camera was unplugged",
    "Setup is invalid (an attribute is invalid)",
    "System/network resources or memory not available",
    "1394 bandwidth not available",
    "Too many frames on queue",
    "Frame buffer is too small",
    "Frame cancelled by user",
    "The data for the frame was lost",
    "Some data in the frame is missing",
    "Timeout during wait",
    "Attribute value is out of the expected range",
    "Attribute is not this type (wrong access function)",
    "Attribute write forbidden at this time",
    "Attribute is not available at this time",
    "Streaming port is blocked by the firewall",
};

// How long an id, serial or name waits for discovery to report the camera.
constexpr auto kDiscoveryWait = std::chrono::seconds(5);
constexpr auto kDiscoveryPoll = std::chrono::milliseconds(100);

bool SameText(const char* field, size_t capacity, const std::string& text)
{
    return text.size() < capacity && std::strncmp(field, text.c_str(), capacity) == 0;
}

// The unique id of the camera whose serial text or display name is `text`.
bool FindByName(const std::string& text, uint32_t& uniqueId)
{
    sTcCameraInfo cameras[64];
    uint32_t listed = TcCameraList(cameras, 64, nullptr);
    for (uint32_t i = 0; i < listed; ++i) {
        const sTcCameraInfo& info = cameras[i];
        if (SameText(info.SerialString, sizeof info.SerialString, text) ||
            SameText(info.DisplayName, sizeof info.DisplayName, text)) {
            uniqueId = info.UniqueId;
            return true;
        }
    }
    return false;
}

// Waits until discovery knows the camera; its unique id on success.
eTcError Resolve(const std::string& camera, uint32_t& uniqueId)
{
    bool byId = ParseUint32(camera.c_str(), uniqueId);
    auto deadline = std::chrono::steady_clock::now() + kDiscoveryWait;
    for (;;) {
        sTcCameraInfo info{};
        if (byId ? TcCameraInfo(uniqueId, &info) == TcErrNone : FindByName(camera, uniqueId))
            return TcErrNone;
        if (std::chrono::steady_clock::now() >= deadline)
            return TcErrNotFound;
        std::this_thread::sleep_for(kDiscoveryPoll);
    }
}

} // namespace

Library::Library() : status(TcInitialize())
{
}

Library::~Library()
{
    if (status == TcErrNone)
        TcUnInitialize();
}

const char* StatusText(eTcError status)
{
    return status < kStatusTexts.size() ? kStatusTexts[status] : "Unknown status";
}

int Fail(const std::string& what, eTcError status)
{
    std::fprintf(stderr, "tessra: %s: %s (status %u)\n", what.c_str(), StatusText(status), status);
    return 1;
}

int UsageError(const std::string& problem, const char* usage)
{
    std::fprintf(stderr, "tessra: %s\nusage: %s\n", problem.c_str(), usage);
    return 2;
}

void PrintCamera(const sTcCameraInfo& info)
{
    char name[sizeof info.DisplayName + 1] = {};
    std::memcpy(name, info.DisplayName, sizeof info.DisplayName);
    const char* access =
        (info.PermittedAccess & TcAccessMaster) ? "master or monitor" : "monitor only";
    std::printf("  %-8u %-16s %-16s %-18s interface %u\n", info.UniqueId, info.SerialString, name,
                access, info.InterfaceId);
}

bool ParseUint32(const char* text, uint32_t& value)
{
    if (!text || *text == '\0' || *text == '-' || *text == '+' || *text == ' ')
        return false;
    char* end = nullptr;
    errno = 0;
    unsigned long long parsed = std::strtoull(text, &end, 0);
    if (errno != 0 || *end != '\0' || parsed > UINT32_MAX)
        return false;
    value = static_cast<uint32_t>(parsed);
    return true;
}

OpenCamera::~OpenCamera()
{
    if (handle)
        TcCameraClose(handle);
}

eTcError OpenCamera::Open(const std::string& camera, eTcAccess access)
{
    in_addr address{};
    if (inet_pton(AF_INET, camera.c_str(), &address) == 1)
        return TcCameraOpenByAddr(address.s_addr, access, &handle);
    uint32_t uniqueId = 0;
    if (eTcError found = Resolve(camera, uniqueId); found != TcErrNone)
        return found;
    return TcCameraOpen(uniqueId, access, &handle);
}

bool SplitArguments(int argc, char** argv, CameraOptions& options,
                    std::vector<std::string>& positional, std::string& problem)
{
    for (int i = 0; i < argc; ++i) {
        std::string argument = argv[i];
        if (argument == "--monitor") {
            options.access = TcAccessMonitor;
        } else if (argument.size() > 1 && argument[0] == '-' && argument[1] == '-') {
            problem = "unknown option " + argument;
            return false;
        } else {
            positional.push_back(std::move(argument));
        }
    }
    return true;
}

int ParseCameraCommand(int argc, char** argv, const sCommandShape& shape, CameraOptions& options,
                       std::vector<std::string>& positional)
{
    std::string problem;
    if (!SplitArguments(argc, argv, options, positional, problem))
        return UsageError(problem, shape.usage);
    if (positional.size() < shape.least || (shape.most != 0 && positional.size() > shape.most))
        return UsageError(shape.problem, shape.usage);
    return 0;
}

bool AsksForHelp(int argc, char** argv)
{
    for (int i = 0; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)
            return true;
    return false;
}

int Help(const char* usage, const char* details)
{
    std::printf("usage: %s\n%s", usage, details);
    return 0;
}

bool TakeSeconds(int& argc, char** argv, const char* fallback, const char* usage, double& seconds,
                 int& usageStatus)
{
    constexpr double kMostSeconds = 86400;
    std::string text = fallback, problem;
    if (!TakeValueOptions(argc, argv, {{"-s", "--seconds", &text}}, problem)) {
        usageStatus = UsageError(problem, usage);
        return false;
    }
    char* end = nullptr;
    seconds = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !(seconds > 0 && seconds <= kMostSeconds)) {
        usageStatus = UsageError("--seconds takes a time from 0 to 86400 seconds", usage);
        return false;
    }
    return true;
}

bool TakeValueOptions(int& argc, char** argv, std::initializer_list<sValueOption> options,
                      std::string& problem)
{
    int kept = 0;
    for (int i = 0; i < argc; ++i) {
        const sValueOption* found = nullptr;
        for (const sValueOption& option : options)
            if ((option.shortName && std::strcmp(argv[i], option.shortName) == 0) ||
                std::strcmp(argv[i], option.longName) == 0)
                found = &option;
        if (!found) {
            argv[kept++] = argv[i];
            continue;
        }
        if (i + 1 >= argc) {
            problem = std::string(argv[i]) + " needs a value";
            return false;
        }
        *found->value = argv[++i];
    }
    argc = kept;
    return true;
}

} // namespace cli
