/*
 * Shows a camera's IP configuration or changes it. With --set, ReadChange and ReadPersistent turn
 * the words into an sChange or a message, so a mistyped address ends as a usage error before
 * WithDescription runs. The callback then calls Show, or Change, which sends the new settings and,
 * for a persistent address, polls until a camera answers there. Addresses are kept in network byte
 * order; the range and mask tests work on host order.
 */
#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <thread>

#include "CameraText.h"
#include "Cli.h"
#include "Commands.h"

namespace cli {

namespace {

// How long a changed camera is given to answer at its new address.
constexpr auto kAnswerWait = std::chrono::seconds(5);
constexpr auto kAnswerPoll = std::chrono::milliseconds(250);

// The change asked for, read and checked before any camera is touched.
struct sChange {
    uint32_t mode = 0;
    uint32_t address = 0; // network byte order; persistent only
    uint32_t mask = 0;
    // Zero when no fifth word is given, and sent to the camera as such.
    uint32_t gateway = 0;
};

uint32_t HostOrder(uint32_t address)
{
    return ntohl(address);
}

bool ContiguousMask(uint32_t mask)
{
    const uint32_t host = ~mask;
    return (host & (host + 1)) == 0;
}

// A host address of its subnet: not 0.x, loopback, multicast or reserved,
// nor the subnet's own or broadcast address.
bool UsableHost(uint32_t address, uint32_t mask)
{
    const uint32_t a = HostOrder(address), m = HostOrder(mask);
    const uint32_t first = a >> 24;
    if (first == 0 || first == 127 || first >= 224)
        return false;
    return (a & ~m) != 0 && (a & ~m) != ~m;
}

bool ReadAddress(const std::string& text, const char* what, uint32_t& address, std::string& problem)
{
    if (ParseIpv4(text, address))
        return true;
    problem = std::string(what) + " \"" + text + "\" is no IPv4 address";
    return false;
}

bool ReadPersistent(const std::vector<std::string>& words, sChange& change, std::string& problem)
{
    // The count includes CAMERA and the mode: four words come without a gateway, five with one.
    if (words.size() < 4 || words.size() > 5) {
        problem = "persistent takes ADDRESS MASK [GATEWAY]";
        return false;
    }
    if (!ReadAddress(words[2], "address", change.address, problem) ||
        !ReadAddress(words[3], "mask", change.mask, problem) ||
        (words.size() == 5 && !ReadAddress(words[4], "gateway", change.gateway, problem)))
        return false;
    const uint32_t prefix = HostOrder(change.mask);
    // The inverted mask is the highest host number: /30 leaves 3 and passes, while /31 leaves 1
    // and /32 leaves 0, too few for a host beside the subnet's own and broadcast addresses.
    if (!ContiguousMask(prefix) || prefix == 0 || (~prefix) < 3) {
        problem = "mask " + words[3] + " is no subnet mask of /1 to /30";
        return false;
    }
    if (!UsableHost(change.address, change.mask)) {
        problem = "address " + words[2] + " is no host address in its subnet " + words[3];
        return false;
    }
    const bool sameSubnet = ((change.gateway ^ change.address) & change.mask) == 0;
    if (change.gateway != 0 && (!UsableHost(change.gateway, change.mask) || !sameSubnet ||
                                change.gateway == change.address)) {
        problem = "gateway " + words[4] + " is no other host of the camera's subnet";
        return false;
    }
    return true;
}

// MODE and its addresses, after CAMERA.
bool ReadChange(const std::vector<std::string>& words, sChange& change, std::string& problem)
{
    if (words.size() < 2) {
        problem = "--set needs a mode: persistent, dhcp or lla";
        return false;
    }
    const std::string& mode = words[1];
    if (mode == "persistent") {
        change.mode = kIpModePersistent;
        return ReadPersistent(words, change, problem);
    }
    if (mode == "dhcp" || mode == "lla") {
        change.mode = mode == "dhcp" ? kIpModeDhcp : kIpModeLla;
        if (words.size() == 2)
            return true;
        problem = mode + " takes no addresses (the camera finds its own)";
        return false;
    }
    problem = "\"" + mode + "\" is no mode: persistent, dhcp or lla";
    return false;
}

// Waits until a camera answers at the address.
bool AnswersAt(uint32_t address)
{
    const auto deadline = std::chrono::steady_clock::now() + kAnswerWait;
    // The camera is asked before the clock is read, so there is at least one attempt and one more
    // after the last sleep. The wait can run past kAnswerWait by one poll interval and the time
    // the calls take.
    for (;;) {
        sTcCameraInfo info{};
        if (TcCameraInfoByAddr(address, &info, nullptr) == TcErrNone)
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(kAnswerPoll);
    }
}

int Change(const std::string& camera, const sTcCameraInfo& info, const sTcIpSettings& current,
           const sChange& change)
{
    const std::string mode = IpModeText(change.mode);
    // SupportedModes is a set of mode bits, so one AND tells whether this mode is offered.
    // Refusing here leaves the camera's configuration as it was.
    if (!(current.SupportedModes & change.mode)) {
        std::fprintf(stderr, "tessra: camera %s does not offer the IP mode %s (it offers %s)\n",
                     camera.c_str(), mode.c_str(), IpModeText(current.SupportedModes).c_str());
        return 1;
    }
    // Starting from a copy keeps the fields not set below as they were read, such as the stored
    // address when the mode becomes dhcp or lla.
    sTcIpSettings settings = current;
    settings.Mode = change.mode;
    if (change.mode == kIpModePersistent) {
        // Stored for the camera's next start, and taken at once.
        settings.StoredAddress = settings.CurrentAddress = change.address;
        settings.StoredSubnet = settings.CurrentSubnet = change.mask;
        settings.StoredGateway = settings.CurrentGateway = change.gateway;
    } else {
        settings.CurrentAddress = settings.CurrentSubnet = settings.CurrentGateway = 0;
    }
    if (eTcError status = TcCameraIpSettingsChange(info.UniqueId, &settings); status != TcErrNone)
        return Fail("changing the IP configuration of camera " + camera + " to " + mode, status);
    if (change.mode != kIpModePersistent) {
        std::printf("camera %s: IP mode %s stored; the camera takes it when it starts again\n",
                    camera.c_str(), mode.c_str());
        return 0;
    }
    const std::string address = AddressText(change.address);
    // The change has been accepted by now, so exit code 1 after a timeout does not mean that the
    // camera kept its old address.
    if (!AnswersAt(change.address)) {
        std::fprintf(stderr,
                     "tessra: camera %s took the change but does not answer at %s within %lld "
                     "s (is that address reachable from this host?)\n",
                     camera.c_str(), address.c_str(), static_cast<long long>(kAnswerWait.count()));
        return 1;
    }
    std::printf("camera %s now answers at %s (mask %s, gateway %s)\n", camera.c_str(),
                address.c_str(), AddressText(change.mask).c_str(),
                AddressText(change.gateway).c_str());
    return 0;
}

void Show(const std::string& camera, const sTcCameraInfo& info, const sTcIpSettings& settings,
          bool json)
{
    if (json) {
        JsonWriter writer;
        writer.BeginObject().Key("id").Number(info.UniqueId);
        WriteIpSettings(writer, settings);
        writer.EndObject().Print();
        return;
    }
    std::printf("camera %s (unique id %u, serial %s)\n", camera.c_str(), info.UniqueId,
                FieldText(info.SerialString, sizeof info.SerialString).c_str());
    PrintIpSettings(settings);
}

int Ip(const sCommand& command, int argc, char** argv)
{
    bool set = false, json = false;
    CameraOptions options;
    std::vector<std::string> words;
    if (int usage =
            ParseArguments(command, argc, argv, {{"--set", &set}, {"--json", &json}}, {},
                           {1, 5, "ip takes one camera, and with --set a mode and addresses", true},
                           options, words))
        return usage;
    sChange change;
    if (std::string problem; set && !ReadChange(words, change, problem))
        return UsageError(problem, command);
    // ParseArguments is given the same limit of five words with or without --set, so extra words
    // are refused here; otherwise a forgotten --set would just show the old configuration.
    if (!set && words.size() > 1)
        return UsageError("a mode and addresses come with --set", command);
    if (set && json)
        return UsageError("--json shows the configuration; it does not go with --set", command);
    return WithDescription(words[0], options, "reading the IP configuration of camera ",
                           [&](const sTcCameraInfo& info, const sTcIpSettings& settings) {
                               if (set)
                                   return Change(words[0], info, settings, change);
                               Show(words[0], info, settings, json);
                               return 0;
                           });
}

} // namespace

const sCommand kIpCommand = {
    "ip",
    "CAMERA [--json] [--set persistent ADDRESS MASK [GATEWAY] | --set dhcp|lla]",
    "show or change a camera's IP configuration",
    "Shows the camera's IP configuration: its mode (persistent: a stored address;\n"
    "dhcp; lla: link-local), the modes it offers, its current and its stored address.\n"
    "--set persistent stores ADDRESS, MASK and GATEWAY (0.0.0.0 by default) and the\n"
    "camera takes them at once; the command then waits for the camera to answer at\n"
    "the new address. --set dhcp or lla stores the mode for the camera's next start.\n"
    "Every address is checked before the camera is asked. The camera must not be\n"
    "open in another program of this host.\n",
    kOptionNoDiscovery,
    Ip,
};

} // namespace cli
