/*
 * Shares the bandwidth of one link among several cameras and, on request, writes each camera its
 * part. Plan turns the command line into a sPlanRequest; RunPlan opens the cameras, reads what
 * their streams demand, settles the link speed and hands both to plan::MakePlan. The lists of
 * cameras, demands, shares and applied settings are matched by index, so their order must survive
 * from opening to printing. Settings are written in ApplyAll alone, which runs after all the
 * cameras were read and the plan was found to fit.
 */
#include <cmath>
#include <cstdio>
#include <memory>

#include "BandwidthPlan.h"
#include "CameraLink.h"
#include "Cli.h"
#include "Commands.h"
#include "Json.h"

namespace cli {

namespace {

// Stands when --reserve is absent, because Plan parses over it only when the option gave some
// text.
constexpr uint32_t kDefaultReservePercent = 10;
// Inclusive: 90 passes and 91 is a usage error, so at least a tenth of the link is left to plan
// with.
constexpr uint32_t kMostReservePercent = 90;

// The defaults describe a run with no options: look up the adapter, keep 10 percent free, write
// nothing, print a table.
struct sPlanRequest {
    std::vector<std::string> cameras;
    // Empty means the adapter that reaches the cameras, which must then be the same for all of
    // them.
    std::string adapter;
    uint32_t linkMbps = 0; // 0: from the adapter
    uint32_t reservePercent = kDefaultReservePercent;
    bool apply = false;
    bool json = false;
};

// One camera of the plan, open for as long as the command runs.
struct sPlannedCamera {
    std::string name;
    // Owned through a pointer, so the opened object keeps its address when the vector grows and
    // moves its elements.
    std::unique_ptr<OpenCamera> opened;
    uint32_t interfaceIndex = 0;
};

// Gives the JSON the one decimal that the table gets from its formats: 118.44 becomes 1184.4,
// rounds to 1184 and ends as 118.4.
double Tenths(double value)
{
    return std::round(value * 10) / 10;
}

// Opens every camera and notes the adapter it is reached through.
int OpenAll(const sPlanRequest& request, const CameraOptions& options,
            std::vector<sPlannedCamera>& cameras)
{
    // The first camera that fails ends the command. Those opened before it stay in the caller's
    // vector and are released with it.
    for (const std::string& name : request.cameras) {
        sPlannedCamera camera{name, std::make_unique<OpenCamera>(), 0};
        sTcCameraInfo info{};
        sTcIpSettings settings{};
        // The description comes first because it supplies the interface the camera is reached
        // through. If it fails, the opening is skipped and its status goes to the same error
        // report below.
        eTcError status = DescribeCamera(name, info, settings);
        if (status == TcErrNone)
            status = camera.opened->Open(name, options.access);
        if (status != TcErrNone) {
            // The result is kept rather than returned at once, so that the hints can follow the
            // error message.
            const int result = Fail("opening camera " + name, status);
            HintAtList(name, status);
            if (status == TcErrAccessDenied && options.access == TcAccessMaster)
                HintAtRefusedControl(name);
            return result;
        }
        camera.interfaceIndex = info.InterfaceId;
        // Moved, because the unique_ptr member cannot be copied; camera must not be used after
        // this.
        cameras.push_back(std::move(camera));
    }
    return 0;
}

// Appends one demand per camera in the order of the cameras, which ApplyAll later relies on to
// pair camera i with share i. On failure the list is left partly filled, and RunPlan returns
// without using it.
int ReadDemands(const std::vector<sPlannedCamera>& cameras,
                std::vector<plan::sCameraDemand>& demands)
{
    for (const sPlannedCamera& camera : cameras) {
        plan::sCameraDemand demand;
        demand.name = camera.name;
        std::string failed;
        if (eTcError status = plan::ReadDemand(camera.opened->Handle(), demand, failed);
            status != TcErrNone)
            return Fail("reading " + failed + " of camera " + camera.name, status);
        // One camera that cannot be planned fails the whole command. Leaving it out would plan the
        // others as if its traffic were not on the link.
        if (!plan::IsPlannable(demand)) {
            std::fprintf(stderr,
                         "tessra: camera %s streams at no fixed frame rate (FrameRate %g, "
                         "PacketSize %u): it cannot be planned\n",
                         camera.name.c_str(), demand.framesPerSecond, demand.packetSize);
            return 1;
        }
        demands.push_back(demand);
    }
    return 0;
}

// The link speed: given, or read from the one adapter that reaches every
// camera (or the adapter named).
int FindLinkMbps(const sPlanRequest& request, const std::vector<sPlannedCamera>& cameras,
                 uint32_t& linkMbps)
{
    // A given speed settles the matter: the adapters are then neither looked up nor compared, and
    // --adapter has no effect.
    linkMbps = request.linkMbps;
    if (linkMbps != 0)
        return 0;
    // With --adapter the loop below changes nothing. Without it, the first adapter name found
    // becomes the one the remaining cameras are compared with.
    std::string adapter = request.adapter;
    for (const sPlannedCamera& camera : cameras) {
        const std::string reached = plan::AdapterName(camera.interfaceIndex);
        // Compares only when the user named no adapter and an earlier camera has set one. Cameras
        // behind eth0, eth0 and eth1 stop at the third.
        if (request.adapter.empty() && !adapter.empty() && reached != adapter) {
            std::fprintf(stderr,
                         "tessra: the cameras are reached through different adapters (%s, %s); "
                         "plan the cameras of one link at a time, or name it with --adapter\n",
                         adapter.c_str(), reached.c_str());
            return 1;
        }
        if (adapter.empty())
            adapter = reached;
    }
    linkMbps = plan::AdapterLinkMbps(adapter);
    // Zero means the speed is unknown, and it is refused here so that MakePlan does not get a link
    // of 0 Mbit/s.
    if (linkMbps == 0) {
        std::fprintf(stderr,
                     "tessra: adapter %s reports no link speed (virtual adapters and links that "
                     "are down do not); give it with --link-mbps N\n",
                     adapter.empty() ? "(unknown)" : adapter.c_str());
        return 1;
    }
    return 0;
}

// Serves plans that fit and plans that do not, so a refused user still sees which camera needs how
// much.
void PrintTable(const plan::sLinkPlan& plan, uint32_t reservePercent)
{
    // The column widths are repeated in the row formats below; change both together or the table
    // falls out of line.
    std::printf("%-20s %12s %8s %7s %12s %12s %14s\n", "camera", "payload B", "fps", "packet",
                "needs Mbit/s", "share Mbit/s", "setting B/s");
    for (const plan::sCameraShare& c : plan.cameras) {
        // The row is left without its newline; one of the two branches below finishes it.
        std::printf("%-20s %12llu %8.2f %7u %12.1f ", c.demand.name.c_str(),
                    static_cast<unsigned long long>(c.demand.payloadBytes),
                    c.demand.framesPerSecond, c.demand.packetSize,
                    plan::Mbps(c.needsBitsPerSecond));
        // Share and setting have a meaning only in a plan that fits, so dashes fill their columns
        // otherwise.
        if (plan.fits)
            std::printf("%12.1f %14llu\n", plan::Mbps(c.shareBitsPerSecond),
                        static_cast<unsigned long long>(c.bytesPerSecondSetting));
        else
            std::printf("%12s %14s\n", "-", "-");
    }
    std::printf("total needs %.1f Mbit/s of %.1f usable (a %.0f Mbit/s link less %u%% reserve)\n",
                plan::Mbps(plan.totalNeedsBitsPerSecond), plan::Mbps(plan.usableBitsPerSecond),
                plan::Mbps(plan.linkBitsPerSecond), reservePercent);
}

// Goes to standard error, which keeps the JSON on standard output parseable. Its "nothing was
// written" holds because RunPlan does not reach ApplyAll for a plan that does not fit.
void SayRefused(const plan::sLinkPlan& plan)
{
    std::fprintf(stderr,
                 "tessra: refused: the cameras need %.1f Mbit/s, more than the %.1f Mbit/s "
                 "usable; nothing was written (lower their frame rates or image sizes, or plan "
                 "fewer cameras on this link)\n",
                 plan::Mbps(plan.totalNeedsBitsPerSecond), plan::Mbps(plan.usableBitsPerSecond));
}

// What each camera took, in the plan's order; empty without --apply.
using tApplied = std::vector<plan::sApplied>;

// Stops at the first camera that fails and does not undo the ones before it. If the second of
// three fails, applied holds one entry and the first camera keeps its new setting.
int ApplyAll(const plan::sLinkPlan& plan, const std::vector<sPlannedCamera>& cameras,
             tApplied& applied)
{
    for (size_t i = 0; i < cameras.size(); ++i) {
        plan::sApplied took;
        std::string failed;
        if (eTcError status = plan::ApplySetting(
                cameras[i].opened->Handle(), plan.cameras[i].bytesPerSecondSetting, took, failed);
            status != TcErrNone)
            return Fail("setting " + failed + " of camera " + cameras[i].name, status);
        // Added only after success, so the size of applied is the number of cameras set, and entry
        // i belongs to camera i.
        applied.push_back(took);
    }
    return 0;
}

void PrintApplied(const plan::sLinkPlan& plan, const tApplied& applied)
{
    // RunPlan calls this only with result 0, and a plan has at least one camera, so an empty list
    // here means that --apply was not given.
    if (applied.empty()) {
        std::printf("nothing written (--apply writes the settings)\n");
        return;
    }
    for (size_t i = 0; i < applied.size(); ++i) {
        // Shows the value the camera took beside the one asked for, so a difference between them
        // is visible.
        std::printf("%s: StreamBytesPerSecond = %u (asked %llu)",
                    plan.cameras[i].demand.name.c_str(), applied[i].bytesPerSecond,
                    static_cast<unsigned long long>(plan.cameras[i].bytesPerSecondSetting));
        if (!applied[i].bandwidthMode.empty())
            std::printf(", BandwidthCtrlMode = %s", applied[i].bandwidthMode.c_str());
        std::printf("\n");
    }
}

void PrintJson(const plan::sLinkPlan& plan, uint32_t reservePercent, const tApplied& applied)
{
    JsonWriter json;
    json.BeginObject();
    json.Key("linkMbps").Number(Tenths(plan::Mbps(plan.linkBitsPerSecond)));
    json.Key("reservePercent").Number(reservePercent);
    json.Key("usableMbps").Number(Tenths(plan::Mbps(plan.usableBitsPerSecond)));
    json.Key("needsMbps").Number(Tenths(plan::Mbps(plan.totalNeedsBitsPerSecond)));
    // "applied" turns true once one camera took its setting, even if a later one failed; the
    // "took" members show which cameras were reached.
    json.Key("fits").Bool(plan.fits).Key("applied").Bool(!applied.empty());
    json.Key("cameras").BeginArray();
    for (size_t i = 0; i < plan.cameras.size(); ++i) {
        const plan::sCameraShare& c = plan.cameras[i];
        json.BeginObject().Key("camera").String(c.demand.name);
        json.Key("payloadBytes").Number(c.demand.payloadBytes);
        json.Key("framesPerSecond").Float32(static_cast<float>(c.demand.framesPerSecond));
        json.Key("packetSize").Number(c.demand.packetSize);
        json.Key("needsMbps").Number(Tenths(plan::Mbps(c.needsBitsPerSecond)));
        // These two keys are absent from a plan that does not fit, so a reader must look at "fits"
        // first.
        if (plan.fits) {
            json.Key("shareMbps").Number(Tenths(plan::Mbps(c.shareBitsPerSecond)));
            json.Key("setting").Number(c.bytesPerSecondSetting);
        }
        // The applied list is shorter than the plan when nothing was written or a write failed, so
        // the index is checked before it is used.
        if (i < applied.size())
            json.Key("took").Number(applied[i].bytesPerSecond);
        json.EndObject();
    }
    json.EndArray().EndObject().Print();
}

int RunPlan(const sPlanRequest& request, const CameraOptions& options)
{
    // Declared before the cameras so that it is destroyed after them: they need the library until
    // they are gone.
    Library library(options.discovery);
    if (library.Status() != TcErrNone)
        return Fail("initialising the library", library.Status());
    std::vector<sPlannedCamera> cameras;
    std::vector<plan::sCameraDemand> demands;
    uint32_t linkMbps = 0;
    if (int failed = OpenAll(request, options, cameras))
        return failed;
    if (int failed = ReadDemands(cameras, demands))
        return failed;
    if (int failed = FindLinkMbps(request, cameras, linkMbps))
        return failed;
    const plan::sLinkPlan plan = plan::MakePlan(demands, linkMbps, request.reservePercent);
    tApplied applied;
    int result = 0;
    // A plan that does not fit exits 1 whether or not --apply was given, and skips the writing.
    if (!plan.fits)
        result = 1;
    else if (request.apply)
        result = ApplyAll(plan, cameras, applied);
    // Printed even after a failed write, so the JSON can report the cameras that did take their
    // settings.
    if (request.json) {
        PrintJson(plan, request.reservePercent, applied);
    } else {
        PrintTable(plan, request.reservePercent);
        // Left out after a failed write: had the first camera failed, the empty list would be
        // printed as "nothing written" with advice to use --apply.
        if (plan.fits && result == 0)
            PrintApplied(plan, applied);
    }
    if (!plan.fits)
        SayRefused(plan);
    return result;
}

int Plan(const sCommand& command, int argc, char** argv)
{
    sPlanRequest request;
    // Kept as text first, so that an option left out (empty) can be told from one given as 0.
    std::string linkText, reserveText;
    CameraOptions options;
    if (int usage = ParseArguments(
            command, argc, argv, {{"--apply", &request.apply}, {"--json", &request.json}},
            {{nullptr, "--adapter", &request.adapter},
             {nullptr, "--link-mbps", &linkText},
             {nullptr, "--reserve", &reserveText}},
            {1, kNoLimit, "plan takes at least one camera", true}, options, request.cameras))
        return usage;
    // A typed 0 is refused because linkMbps 0 already means that the adapter's speed is wanted.
    if (!linkText.empty() && (!ParseUint32(linkText, request.linkMbps) || request.linkMbps == 0))
        return UsageError("--link-mbps takes the link's speed in Mbit/s, above 0", command);
    if (!reserveText.empty() && (!ParseUint32(reserveText, request.reservePercent) ||
                                 request.reservePercent > kMostReservePercent))
        return UsageError("--reserve takes a percentage from 0 to 90", command);
    // Checked before any camera is opened, so the command does not fail halfway for want of
    // control.
    if (request.apply && options.access != TcAccessMaster)
        return UsageError("--apply needs control of the cameras (no --monitor)", command);
    return RunPlan(request, options);
}

} // namespace

// --monitor is among the options because a plan without --apply only reads; Plan refuses the two
// together.
const sCommand kPlanCommand = {
    "plan",
    "CAMERA... [--adapter NAME] [--link-mbps N] [--reserve PERCENT] [--apply] [--json]",
    "share one link among cameras: each one's need, share and byte rate",
    "Works out what each camera's stream needs on the wire (its TotalBytesPerFrame at\n"
    "its FrameRate, in packets of its PacketSize, with IP, UDP, GVSP and Ethernet\n"
    "framing) and gives each its need and the same fraction of what the link has to\n"
    "spare, as its \"StreamBytesPerSecond\". The link is the adapter that reaches the\n"
    "cameras (--adapter names it), at the speed it reports; virtual adapters report\n"
    "none, so --link-mbps N gives it. --reserve keeps PERCENT of the link free (10 by\n"
    "default). Prints a table: camera, payload, fps, packet size, needs, share and\n"
    "setting. A plan that needs more than the usable link is refused with what each\n"
    "camera needs and the total against the link, and the command exits 1.\n"
    "Without --apply nothing is written. --apply writes each setting and reads it back\n"
    "(a camera whose BandwidthCtrlMode is SCPD is switched to Both, so the byte rate\n"
    "counts). --json prints the plan as one JSON object.\n",
    kOptionMonitor | kOptionNoDiscovery,
    Plan,
};

} // namespace cli
