/*
 * Waits for discovery, gathers the cameras that answered and prints them as a table or as JSON.
 * List checks the time to wait and starts the library before it sleeps, so that answers can come
 * in meanwhile. Collect then appends one kind of camera at a time to a common vector and looks up
 * each address. The totals travel beside the vector because there may be more cameras than fit,
 * and PrintText compares the two to say what is left out.
 */
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "CameraText.h"
#include "Cli.h"
#include "Commands.h"

namespace cli {

namespace {

// The limit holds for each list call, so with --unreachable up to 128 cameras can be shown.
constexpr uint32_t kMaxListed = 64;
constexpr uint32_t kDefaultWaitMs = 2000;
constexpr uint32_t kMostWaitMs = 600000;

struct sListed {
    sTcCameraInfo info{};
    bool reachable = true;
    std::string address; // empty when the camera did not say
};

using tLister = uint32_t (*)(sTcCameraInfo*, uint32_t, uint32_t*);

// The cameras one list call gives; `total` may exceed what fits.
void Collect(tLister lister, bool reachable, std::vector<sListed>& cameras, uint32_t& total)
{
    sTcCameraInfo infos[kMaxListed];
    const uint32_t listed = lister(infos, kMaxListed, &total);
    // The second bound keeps the loop inside infos even if the returned count is larger than the
    // room given.
    for (uint32_t i = 0; i < listed && i < kMaxListed; ++i) {
        sListed camera;
        camera.info = infos[i];
        camera.reachable = reachable;
        sTcIpSettings settings{};
        // A failed query does not drop the camera: its address stays empty, which becomes ? in the
        // table and null in JSON.
        if (TcCameraIpSettingsGet(infos[i].UniqueId, &settings) == TcErrNone)
            camera.address = AddressText(settings.CurrentAddress);
        cameras.push_back(std::move(camera));
    }
}

void PrintTable(const std::vector<sListed>& cameras)
{
    std::printf("  %-9s %-18s %-16s %-16s %s\n", "ID", "SERIAL", "NAME", "ADDRESS", "ACCESS");
    for (const sListed& camera : cameras) {
        const sTcCameraInfo& info = camera.info;
        const std::string access =
            camera.reachable ? AccessText(info.PermittedAccess) : "unreachable (another subnet)";
        std::printf("  %-9u %-18s %-16s %-16s %s\n", info.UniqueId,
                    FieldText(info.SerialString, sizeof info.SerialString).c_str(),
                    FieldText(info.DisplayName, sizeof info.DisplayName).c_str(),
                    camera.address.empty() ? "?" : camera.address.c_str(), access.c_str());
    }
}

void PrintText(const std::vector<sListed>& cameras, uint32_t reachable, uint32_t unreachable,
               bool withUnreachable, uint32_t waitMs)
{
    // Both numbers are the library's totals, not the rows printed; the colon is added when a table
    // follows.
    if (withUnreachable)
        std::printf("%u camera%s reachable, %u unreachable%s\n", reachable,
                    reachable == 1 ? "" : "s", unreachable, cameras.empty() ? "" : ":");
    else
        std::printf("%u camera%s found%s\n", reachable, reachable == 1 ? "" : "s",
                    cameras.empty() ? "" : ":");
    if (!cameras.empty())
        PrintTable(cameras);
    // The vector holds what fitted and the counts say what there was: 70 reachable cameras give 64
    // rows, and 64 < 70 prints the note. Unreachable ones enter the sum just when they were asked
    // for, as otherwise none were collected.
    if (cameras.size() < reachable + (withUnreachable ? unreachable : 0))
        std::printf("(only the first %u of each kind are shown)\n", kMaxListed);
    if (!withUnreachable && unreachable > 0)
        std::printf("(%u more answered from another subnet and cannot be opened there: "
                    "tessra list --unreachable shows %s)\n",
                    unreachable, unreachable == 1 ? "it" : "them");
    if (reachable + unreachable == 0)
        std::printf("(discovery waited %u ms on every network adapter: --wait MS waits longer)\n",
                    waitMs);
}

void PrintJson(const std::vector<sListed>& cameras)
{
    JsonWriter json;
    json.BeginObject().Key("cameras").BeginArray();
    for (const sListed& camera : cameras) {
        json.BeginObject();
        WriteIdentity(json, camera.info);
        json.Key("address");
        if (camera.address.empty())
            json.Null();
        else
            json.String(camera.address);
        json.Key("reachable").Bool(camera.reachable);
        json.EndObject();
    }
    json.EndArray().EndObject();
    json.Print();
}

// The wait: --wait MS, or the older positional SECONDS.
bool ReadWait(const std::string& waitText, const std::vector<std::string>& positional,
              uint32_t& waitMs, std::string& problem)
{
    if (!positional.empty() && !waitText.empty()) {
        problem = "give the time to wait once (--wait MS)";
        return false;
    }
    uint32_t value = 0;
    if (!positional.empty()) {
        // The limit is tested before the multiplication: 600 becomes 600000, the same ceiling as
        // for --wait, while 5000000 times 1000 would overflow 32 bits.
        if (!ParseUint32(positional[0], value) || value > kMostWaitMs / 1000) {
            problem = "\"" + positional[0] + "\" is no number of seconds from 0 to 600";
            return false;
        }
        waitMs = value * 1000;
        return true;
    }
    // With no time given waitMs is left untouched, so the caller must have put the default in it.
    if (waitText.empty())
        return true;
    if (!ParseUint32(waitText, value) || value > kMostWaitMs) {
        problem = "--wait takes milliseconds from 0 to 600000";
        return false;
    }
    waitMs = value;
    return true;
}

int List(const sCommand& command, int argc, char** argv)
{
    bool unreachable = false, json = false;
    std::string waitText;
    CameraOptions options;
    std::vector<std::string> positional;
    if (int usage = ParseArguments(
            command, argc, argv, {{"--unreachable", &unreachable}, {"--json", &json}},
            {{"-w", "--wait", &waitText}}, {0, 1, "list takes at most a number of seconds", false},
            options, positional))
        return usage;
    uint32_t waitMs = kDefaultWaitMs;
    // A bad time is reported before the library is started and the wait begins.
    if (std::string problem; !ReadWait(waitText, positional, waitMs, problem))
        return UsageError(problem, command);
    Library library;
    if (library.Status() != TcErrNone)
        return Fail("initialising the library", library.Status());
    std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
    std::vector<sListed> cameras;
    uint32_t reachableCount = 0, unreachableCount = 0;
    // Reachable cameras are collected first and therefore lead in both outputs.
    Collect(TcCameraList, true, cameras, reachableCount);
    if (unreachable) {
        Collect(TcCameraListUnreachable, false, cameras, unreachableCount);
    } else {
        // Without --unreachable just the total matters, for the hint in PrintText. The one-element
        // array gives the call somewhere to write, and its content is dropped.
        sTcCameraInfo ignored[1];
        TcCameraListUnreachable(ignored, 1, &unreachableCount);
    }
    if (json)
        PrintJson(cameras);
    else
        PrintText(cameras, reachableCount, unreachableCount, unreachable, waitMs);
    return 0;
}

} // namespace

const sCommand kListCommand = {
    "list",
    "[--unreachable] [--wait MS] [--json]",
    "list the cameras discovery finds",
    "Broadcasts discovery on every network adapter, waits MS milliseconds (2000 by\n"
    "default; a number of seconds may stand instead, as in \"tessra list 3\") and lists\n"
    "the cameras that answered: unique id, serial, name, current IP address and the\n"
    "access an open may take. Cameras that answered from another subnet cannot be\n"
    "opened by unicast; --unreachable lists them too, marked as such.\n"
    "--json prints {\"cameras\": [...]} instead, one object per camera.\n",
    0,
    List,
};

} // namespace cli
