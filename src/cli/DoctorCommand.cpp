/*
 * Diagnoses why this host might lose frames, and prints one verdict per check as text or JSON.
 * Cameras, named or discovered, first become targets that carry their adapter, address and any
 * problem met so far. The adapters of those targets decide which host checks run; then each target
 * is opened with control, searched for its largest packet and streamed from briefly. The streams
 * add up in one shared total, so the check for receive drops has to come after the last camera.
 * The code here gathers raw texts and numbers, and the doctor functions judge them.
 */
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "CameraText.h"
#include "Capture.h"
#include "Cli.h"
#include "Commands.h"
#include "Interrupt.h"
#include "doctor/HostChecks.h"
#include "doctor/HostFiles.h"

namespace cli {

namespace {

using namespace doctor;

// The packet-size search goes at least as far as a 9000-byte jumbo frame
// path carries, as adjust does.
constexpr uint32_t kJumboPacket = 8228;
constexpr uint32_t kLargestSearch = 65535;
// Spent once, when no camera is named; named cameras wait inside DescribeCamera instead.
constexpr auto kDiscoveryWait = std::chrono::seconds(2);
constexpr uint32_t kMaxListed = 64;

// An empty problem means the camera was described and the other fields hold; with a problem set
// only the name is filled in. The adapter can be empty even for a described camera, and users of
// it test for that.
struct sTarget {
    std::string name; // how the lines and fix commands name it
    uint32_t address = 0;
    std::string adapter;
    bool unreachable = false; // answers only by broadcast, from another subnet
    // Not routed through its adapter: strict reverse-path filtering there
    // drops its answers.
    bool foreign = false;
    std::string problem; // why it could not be described
};

struct sRequest {
    std::vector<std::string> cameras;
    CameraOptions options;
    double seconds = 2;
    bool json = false;
};

// A counter that cannot be found reads as 0, so a host without it shows no growth.
uint64_t ReversePathDrops()
{
    return ParseCounter(ReadHostText("/proc/net/netstat"), "TcpExt:", "IPReversePathFilter")
        .value_or(0);
}

// The routing table comes in as text, so that all targets are compared with the same snapshot. A
// camera heard only from another subnet counts as foreign whatever the routes say.
sTarget Describe(const std::string& name, const sTcCameraInfo& info, const sTcIpSettings& settings,
                 const std::string& routes)
{
    sTarget target;
    target.name = name;
    target.address = settings.CurrentAddress;
    target.adapter = AdapterName(info.InterfaceId);
    target.unreachable = SeenOnlyByBroadcast(info.UniqueId);
    target.foreign =
        target.unreachable || !RoutedThroughAdapter(routes, target.adapter, target.address);
    return target;
}

// Every camera discovery lists, reachable or not, named by address where
// it can be opened so and by unique id otherwise.
std::vector<sTarget> ListedTargets(const std::string& routes)
{
    // Discovery has only just been started with the library, and a list taken at once could miss
    // cameras that have yet to answer.
    std::this_thread::sleep_for(kDiscoveryWait);
    std::vector<sTarget> targets;
    sTcCameraInfo cameras[kMaxListed];
    for (auto lister : {TcCameraList, TcCameraListUnreachable}) {
        // Limits the count to the array, should the lister report more cameras than it had room
        // for.
        const uint32_t listed = std::min(lister(cameras, kMaxListed, nullptr), kMaxListed);
        for (uint32_t i = 0; i < listed; ++i) {
            sTcIpSettings settings{};
            TcCameraIpSettingsGet(cameras[i].UniqueId, &settings);
            sTarget target = Describe("", cameras[i], settings, routes);
            // The name is filled in last because it depends on the unreachable flag that Describe
            // works out.
            target.name = target.unreachable ? std::to_string(cameras[i].UniqueId)
                                             : AddressText(settings.CurrentAddress);
            targets.push_back(target);
        }
    }
    return targets;
}

std::vector<sTarget> NamedTargets(const std::vector<std::string>& names, const std::string& routes)
{
    std::vector<sTarget> targets;
    for (const std::string& name : names) {
        sTcCameraInfo info{};
        sTcIpSettings settings{};
        if (eTcError status = DescribeCamera(name, info, settings); status != TcErrNone) {
            // A camera that was not found stays in the list, so it still gets its line in the
            // report and counts among the cameras.
            targets.emplace_back().name = name;
            targets.back().problem = std::string("not found: ") + StatusText(status);
            continue;
        }
        targets.push_back(Describe(name, info, settings, routes));
    }
    return targets;
}

// The largest packet that arrives, searched with control of the camera,
// whose packet size is put back after.
void SearchPacketSize(hTcCamera camera, sPacketPath& path)
{
    // The search limit is the present packet size, raised to the jumbo size or cut to the upper
    // limit: 1500 becomes 8228, 9000 stays 9000 and 70000 becomes 65535.
    const uint32_t most = std::clamp(path.packetSize, kJumboPacket, kLargestSearch);
    // The search leaves its result in the camera's own PacketSize, which is why the largest size
    // is read back from that attribute.
    const eTcError searched = TcCaptureAdjustPacketSize(camera, most);
    uint32_t largest = 0;
    if (searched == TcErrNone && TcAttrUint32Get(camera, "PacketSize", &largest) == TcErrNone)
        path.largest = largest;
    else
        path.problem = std::string("the search failed: ") + StatusText(searched);
    // Runs after a failed search too, since that may have left PacketSize at some size it was
    // trying.
    if (eTcError restored = TcAttrUint32Set(camera, "PacketSize", path.packetSize);
        restored != TcErrNone)
        path.problem += std::string("; PacketSize not put back: ") + StatusText(restored);
}

// What the camera's open says when it fails.
void OpenProblem(const sTarget& target, eTcError status, sPacketPath& path)
{
    path.problem = std::string("no control: ") + StatusText(status);
    path.problemVerdict = eVerdict::Fail;
    if (status == TcErrAccessDenied)
        path.problemVerdict = eVerdict::Warn; // another host streams from it
    // Has to come last: DiagnoseCamera passes TcErrAccessDenied for an unreachable camera, so the
    // warning set just above must be overruled by a failure with its own fix.
    if (target.unreachable) {
        path.problem = "it answered from another subnet, where it cannot be opened";
        path.problemVerdict = eVerdict::Fail;
        path.problemFix = {"tessra ip " + target.name + " --set persistent ADDRESS MASK"};
    }
}

// Totals over all cameras that streamed. The run's description stays empty until DropsCheck writes
// it, and cameras counts only those whose capture started.
struct sStreamed {
    sDropCounters grown;
    sStreamRun run{"", 0, false};
    size_t cameras = 0;
};

// These counters belong to the whole host, not to one socket, so only their growth during a stream
// says anything, and other traffic at that time is included in it.
sDropCounters ReadDropCounters()
{
    sDropCounters counters;
    ParseUdpCounters(ReadHostText("/proc/net/snmp"), counters);
    counters.softnetDropped = ParseSoftnetDropped(ReadHostText("/proc/net/softnet_stat"));
    return counters;
}

// Streams as `stream` does and adds what the kernel dropped meanwhile.
void StreamBriefly(hTcCamera camera, double seconds, sStreamed& streamed)
{
    // Read before the capture starts and again after it has stopped, so that the growth covers the
    // whole stream, its start and end included.
    const sDropCounters before = ReadDropCounters();
    Capture capture(camera, true, nullptr);
    std::string step;
    // A capture that does not start leaves the totals untouched, and the camera does not count as
    // streamed.
    if (capture.Start(step) != TcErrNone)
        return;
    // The cast is needed because a time in fractional seconds does not convert implicitly to the
    // clock's whole ticks.
    const auto until = std::chrono::steady_clock::now() +
                       std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                           std::chrono::duration<double>(seconds));
    // Ends at the time limit, on an interrupt or when the camera is lost, whichever comes first.
    // The conditions are looked at every 100 ms, so a stream can run over by about that much; with
    // 0 seconds the wait is skipped.
    while (std::chrono::steady_clock::now() < until && !Interrupted() &&
           capture.Health() == TcErrNone)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    char driver[32] = {};
    // Asked while the capture still runs, as it describes the stream in progress.
    TcAttrEnumGet(camera, "StatDriverType", driver, sizeof driver, nullptr);
    capture.Stop();
    const sDropCounters after = ReadDropCounters();
    const sFrameCounts counts = capture.Counts();
    // Frames that were cancelled or did not fit their buffer are not part of this total.
    streamed.run.incompleteFrames += counts.missing + counts.other;
    // One camera received by anything but "Filter" marks the whole run as received through a
    // socket.
    streamed.run.socketReceived |= std::string(driver) != "Filter";
    // Taking the smaller value keeps the unsigned difference from wrapping: 10 before and 14 after
    // add 4, while 10 before and 4 after add 0.
    streamed.grown.udpInErrors +=
        after.udpInErrors - std::min(after.udpInErrors, before.udpInErrors);
    streamed.grown.udpRcvbufErrors +=
        after.udpRcvbufErrors - std::min(after.udpRcvbufErrors, before.udpRcvbufErrors);
    streamed.grown.softnetDropped +=
        after.softnetDropped - std::min(after.softnetDropped, before.softnetDropped);
    ++streamed.cameras;
}

// The path check of one camera, and its short stream.
sCheck DiagnoseCamera(const sTarget& target, const sRequest& request, sStreamed& streamed)
{
    // Filled in step by step; each early return hands what is known so far to CheckPacketPath, so
    // every target yields exactly one check however far it got.
    sPacketPath path;
    path.camera = target.name;
    path.adapter = target.adapter;
    if (!target.adapter.empty())
        path.mtuText = ReadHostText("/sys/class/net/" + target.adapter + "/mtu");
    if (!target.problem.empty()) {
        path.problem = target.problem;
        path.problemVerdict = eVerdict::Fail;
        return CheckPacketPath(path);
    }
    OpenCamera opened;
    // A known address is preferred to the name because opening by address does not wait for
    // discovery.
    const std::string byName =
        target.address != 0 && !target.unreachable ? AddressText(target.address) : target.name;
    // A camera on another subnet is not tried at all; the status given in its place leads into the
    // same failure path.
    if (eTcError status =
            target.unreachable ? TcErrAccessDenied : opened.Open(byName, TcAccessMaster);
        status != TcErrNone) {
        OpenProblem(target, status, path);
        return CheckPacketPath(path);
    }
    // Read before the search changes it: this is the value SearchPacketSize puts back afterwards.
    if (eTcError status = TcAttrUint32Get(opened.Handle(), "PacketSize", &path.packetSize);
        status != TcErrNone) {
        path.problem = std::string("PacketSize not readable: ") + StatusText(status);
        return CheckPacketPath(path);
    }
    // The search comes first and restores PacketSize, so the stream runs with the camera's own
    // setting and not with the largest size found.
    SearchPacketSize(opened.Handle(), path);
    StreamBriefly(opened.Handle(), request.seconds, streamed);
    return CheckPacketPath(path);
}

// Each adapter appears once, in the order of the targets, so two cameras on one adapter do not
// repeat its checks. When no target names an adapter, as with no cameras at all, the routed ones
// are used so that the host is still checked.
std::vector<std::string> Adapters(const std::vector<sTarget>& targets, const std::string& routes)
{
    std::vector<std::string> adapters;
    for (const sTarget& target : targets)
        if (!target.adapter.empty() &&
            std::find(adapters.begin(), adapters.end(), target.adapter) == adapters.end())
            adapters.push_back(target.adapter);
    return adapters.empty() ? RoutedAdapters(routes) : adapters;
}

std::string SysText(const std::string& adapter, const char* file)
{
    return ReadHostText("/sys/class/net/" + adapter + "/" + file);
}

// The speed stays the raw text of the file. The receive buffer check and the drops check both
// start from this list, so they reckon with the same line rates.
std::vector<sAdapterSpeed> AdapterSpeeds(const std::vector<std::string>& adapters)
{
    std::vector<sAdapterSpeed> speeds;
    for (const std::string& adapter : adapters)
        speeds.push_back({adapter, SysText(adapter, "speed")});
    return speeds;
}

// The order of the pushes is the order of the report: the checks of the whole host once, then two
// for each adapter.
void AddHostChecks(const std::vector<sTarget>& targets, const std::vector<std::string>& adapters,
                   uint64_t reverseDrops, std::vector<sCheck>& checks)
{
    checks.push_back(
        CheckReceiveBuffer(ReadHostText("/proc/sys/net/core/rmem_max"), AdapterSpeeds(adapters)));
    checks.push_back(CheckPacketRing(ReadHostText("/proc/self/status"), ProgramPath()));
    for (const std::string& adapter : adapters) {
        sReversePath filter;
        filter.adapter = adapter;
        // Both settings are needed because the kernel applies the larger of the two: with 1 for
        // all and 0 for the adapter, filtering there is strict.
        filter.allText = ReadHostText("/proc/sys/net/ipv4/conf/all/rp_filter");
        filter.adapterText = ReadHostText("/proc/sys/net/ipv4/conf/" + adapter + "/rp_filter");
        filter.foreignCamera = std::any_of(targets.begin(), targets.end(), [&](const sTarget& t) {
            // One heard by broadcast only may have come through any adapter.
            return t.foreign && (t.adapter == adapter || t.adapter.empty());
        });
        // The counter does not tell adapters apart, so each adapter's check gets the same number.
        filter.dropped = reverseDrops;
        checks.push_back(CheckReversePath(filter));
        checks.push_back(CheckLink(adapter, SysText(adapter, "speed"), SysText(adapter, "duplex")));
    }
}

// Takes its own copy of the totals, because the description of the run is written into it here.
sCheck DropsCheck(sStreamed streamed, const std::vector<std::string>& adapters, double seconds)
{
    // Without a stream the counters show no growth, which would look like a good result although
    // nothing was measured.
    if (streamed.cameras == 0) {
        sCheck skipped = Named("receive-drops");
        skipped.found = "skipped: no camera streamed";
        skipped.wanted = "no growth while streaming";
        return skipped;
    }
    char during[64];
    std::snprintf(during, sizeof during, "%g s from each of %zu camera%s", seconds,
                  streamed.cameras, streamed.cameras == 1 ? "" : "s");
    streamed.run.what = during;
    return CheckReceiveDrops(streamed.grown, streamed.run,
                             NeededReceiveBuffer(AdapterSpeeds(adapters)));
}

sCheck FirewallCheck(const std::vector<std::string>& adapters)
{
    std::string tool, listing, problem;
    ListFirewall(tool, listing, problem);
    // An adapter name goes along only when there is exactly one; with none or several the check
    // gets an empty name.
    return CheckFirewall(tool, listing, problem, adapters.size() == 1 ? adapters[0] : "");
}

void PrintText(const std::vector<sCheck>& checks)
{
    for (const sCheck& check : checks) {
        std::printf("%s  %-24s %s", VerdictText(check.verdict), check.name.c_str(),
                    check.found.c_str());
        // What was wanted is left out for a pass, while fixes are printed for any check that
        // carries some.
        if (check.verdict != eVerdict::Pass)
            std::printf("; wanted %s", check.wanted.c_str());
        std::printf("\n");
        for (const std::string& fix : check.fix)
            std::printf("      fix: %s\n", fix.c_str());
    }
}

size_t Count(const std::vector<sCheck>& checks, eVerdict verdict)
{
    return std::count_if(checks.begin(), checks.end(),
                         [&](const sCheck& check) { return check.verdict == verdict; });
}

void PrintJson(const std::vector<sCheck>& checks)
{
    JsonWriter json;
    json.BeginObject().Key("checks").BeginArray();
    for (const sCheck& check : checks) {
        json.BeginObject();
        json.Key("name").String(check.name);
        json.Key("verdict").String(VerdictText(check.verdict));
        json.Key("found").String(check.found);
        json.Key("wanted").String(check.wanted);
        json.Key("fix").BeginArray();
        for (const std::string& fix : check.fix)
            json.String(fix);
        json.EndArray().EndObject();
    }
    json.EndArray();
    // The totals are members named by the verdict texts, next to "checks" in the outer object, so
    // a change to VerdictText would rename them for whoever reads the JSON.
    for (eVerdict verdict : {eVerdict::Pass, eVerdict::Warn, eVerdict::Fail})
        json.Key(VerdictText(verdict)).Number(uint64_t{Count(checks, verdict)});
    json.EndObject();
    json.Print();
}

int Diagnose(const sRequest& request)
{
    // Read before the library starts, because discovery itself provokes the answers that strict
    // filtering drops; a later reading would already include some of them.
    const uint64_t dropsBefore = ReversePathDrops();
    Library library(request.options.discovery);
    if (library.Status() != TcErrNone)
        return Fail("initialising the library", library.Status());
    // Read once, so that targets and adapters are worked out from the same table.
    const std::string routes = ReadHostText("/proc/net/route");
    const std::vector<sTarget> targets =
        request.cameras.empty() ? ListedTargets(routes) : NamedTargets(request.cameras, routes);
    // Taken once the targets are known and before any stream, so it covers the drops during
    // discovery and lookup.
    const uint64_t reverseDrops = ReversePathDrops() - std::min(ReversePathDrops(), dropsBefore);
    const std::vector<std::string> adapters = Adapters(targets, routes);
    std::vector<sCheck> checks;
    AddHostChecks(targets, adapters, reverseDrops, checks);
    sStreamed streamed;
    // One camera after the other, so each has the link to itself while it is searched and
    // streamed.
    for (const sTarget& target : targets)
        checks.push_back(DiagnoseCamera(target, request, streamed));
    checks.push_back(DropsCheck(streamed, adapters, request.seconds));
    checks.push_back(FirewallCheck(adapters));
    if (request.json) {
        PrintJson(checks);
    } else {
        PrintText(checks);
        std::printf("%zu pass, %zu warn, %zu fail (%zu camera%s)\n", Count(checks, eVerdict::Pass),
                    Count(checks, eVerdict::Warn), Count(checks, eVerdict::Fail), targets.size(),
                    targets.size() == 1 ? "" : "s");
    }
    return Count(checks, eVerdict::Fail) > 0 ? 1 : 0;
}

int Doctor(const sCommand& command, int argc, char** argv)
{
    sRequest request;
    std::string secondsText = "2";
    // A nonzero result is the exit code to return at once. The seconds arrive as text and are
    // checked separately below.
    if (int usage = ParseArguments(command, argc, argv, {{"--json", &request.json}},
                                   {{"-s", "--seconds", &secondsText}}, {0, kNoLimit, "", true},
                                   request.options, request.cameras))
        return usage;
    if (!ParseSeconds(secondsText, request.seconds))
        return UsageError("--seconds takes a time from 0 to 86400 seconds", command);
    // In place before any waiting begins. An interrupt cuts a lookup or a stream short, and
    // Diagnose then goes on to its report.
    InterruptScope interrupts;
    return Diagnose(request);
}

} // namespace

// Of the common options only --no-discovery is offered; --monitor would not fit, since the search
// and the stream need control.
const sCommand kDoctorCommand = {
    "doctor",
    "[CAMERA...] [--seconds S] [--json]",
    "diagnose this host for streaming: buffers, MTU, filters, link, drops",
    "Checks what often keeps a host from streaming whole frames, and prints a line\n"
    "per check: pass, warn or fail, what it found, and for warn and fail the command\n"
    "that fixes it. Without CAMERA it diagnoses every camera discovery lists (and the\n"
    "host alone when there is none). Checks: net.core.rmem_max against 100 ms of the\n"
    "line rate; per camera, its PacketSize against the largest packet that arrives\n"
    "(the search adjust makes; PacketSize is put back) and the adapter's MTU;\n"
    "CAP_NET_RAW for the packet ring; reverse-path filtering; link speed and duplex;\n"
    "UDP receive errors and softnet drops during a stream of S seconds (2 by default)\n"
    "from each camera; input rules of the firewall that drop UDP (listed only).\n"
    "It changes nothing on the host and leaves each camera's settings as it found\n"
    "them; it needs control of each camera for the search and the stream.\n"
    "--json prints {\"checks\": [{\"name\", \"verdict\", \"found\", \"wanted\", \"fix\": [...]}],\n"
    "\"pass\": N, \"warn\": N, \"fail\": N} instead.\n"
    "Exit status: 0 when nothing fails (warnings alone included), 1 when a check fails.\n"
    "TESSRA_DOCTOR_ROOT reads /proc and /sys under another root.\n",
    kOptionNoDiscovery,
    Doctor,
};

} // namespace cli
