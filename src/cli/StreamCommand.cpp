#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <thread>

#include "Capture.h"
#include "Cli.h"
#include "Commands.h"
#include "Interrupt.h"
#include "Json.h"

namespace cli {

namespace {

using Clock = std::chrono::steady_clock;

// How often the loop looks at Ctrl-C and at the camera's health.
constexpr auto kLook = std::chrono::milliseconds(100);

// The camera's stream statistics, where it offers them.
struct sStatistic {
    const char* attribute;
    const char* label; // in the text lines
};
constexpr sStatistic kStatistics[] = {
    // The second and fifth are in every line.
    {"StatPacketsReceived", "received"},   {"StatPacketsMissed", "missed"},
    {"StatPacketsErroneous", "erroneous"}, {"StatPacketsRequested", "requested again"},
    {"StatPacketsResent", "resent"},       {"StatFramesDropped", "frames dropped"},
};

struct sStatistics {
    bool has[std::size(kStatistics)] = {};
    uint32_t value[std::size(kStatistics)] = {};
};

sStatistics ReadStatistics(hTcCamera camera)
{
    sStatistics s;
    for (size_t i = 0; i < std::size(kStatistics); ++i)
        s.has[i] = TcAttrUint32Get(camera, kStatistics[i].attribute, &s.value[i]) == TcErrNone;
    return s;
}

struct sInterval {
    double at = 0;      // seconds since the start
    double seconds = 0; // that the rates are over
    sFrameCounts counts;
    sFrameCounts before; // at the interval's start
    sStatistics statistics;
};

double PerSecond(uint64_t now, uint64_t before, double seconds)
{
    return seconds > 0 ? static_cast<double>(now - before) / seconds : 0.0;
}

// Three decimals say all a rate measured by a sleeping loop can.
double Rounded(double value)
{
    return std::round(value * 1000) / 1000;
}

std::string StatisticsText(const sStatistics& s)
{
    std::string text;
    for (size_t i = 0; i < std::size(kStatistics); ++i)
        if (s.has[i])
            text += (text.empty() ? "" : ", ") + std::to_string(s.value[i]) + " " +
                    kStatistics[i].label;
    return text;
}

std::string CountsText(const sFrameCounts& c)
{
    std::string text = std::to_string(c.complete) + " complete, " + std::to_string(c.missing) +
                       " missing data, " + std::to_string(c.tooSmall) + " too small, " +
                       std::to_string(c.cancelled) + " cancelled";
    if (c.other != 0)
        text += ", " + std::to_string(c.other) + " failed otherwise";
    return text;
}

// The members of a line: its type, the rates and the counts.
void WriteMembers(JsonWriter& json, const char* type, const sInterval& interval)
{
    const sFrameCounts& c = interval.counts;
    json.Key("type").String(type).Key("seconds").Number(Rounded(interval.at));
    json.Key("framesPerSecond")
        .Number(Rounded(PerSecond(c.complete, interval.before.complete, interval.seconds)));
    json.Key("megabytesPerSecond")
        .Number(Rounded(PerSecond(c.bytes, interval.before.bytes, interval.seconds) / 1e6));
    json.Key("frames").BeginObject();
    json.Key("complete").Number(c.complete).Key("missingData").Number(c.missing);
    json.Key("tooSmall").Number(c.tooSmall).Key("cancelled").Number(c.cancelled);
    json.Key("other").Number(c.other).EndObject();
    json.Key("packets").BeginObject();
    for (size_t i = 0; i < std::size(kStatistics); ++i)
        if (interval.statistics.has[i])
            json.Key(kStatistics[i].attribute).Number(interval.statistics.value[i]);
    json.EndObject();
}

// Frames the library handed back unfilled while the stream ran.
uint64_t Incomplete(const sFrameCounts& c)
{
    return c.missing + c.tooSmall + c.other;
}

void PrintSecond(const sInterval& interval, bool json)
{
    if (json) {
        JsonWriter writer(JsonWriter::Layout::Compact);
        writer.BeginObject();
        WriteMembers(writer, "second", interval);
        writer.EndObject().Print();
        return;
    }
    const sFrameCounts& c = interval.counts;
    std::printf("%5.1f s  %6.1f frames/s  %7.2f MB/s  frames %llu complete, %llu incomplete",
                interval.at, PerSecond(c.complete, interval.before.complete, interval.seconds),
                PerSecond(c.bytes, interval.before.bytes, interval.seconds) / 1e6,
                static_cast<unsigned long long>(c.complete),
                static_cast<unsigned long long>(Incomplete(c)));
    // Packets lost on the way and sent again on request, where the camera counts them.
    for (size_t i : {1, 4})
        if (interval.statistics.has[i])
            std::printf(", %u %s", interval.statistics.value[i], kStatistics[i].label);
    std::printf("\n");
    std::fflush(stdout);
}

struct sEnd {
    const char* receiver;
    bool interrupted = false;
    bool lost = false;
};

void PrintSummary(const sInterval& whole, const sEnd& end, bool json)
{
    if (json) {
        JsonWriter writer(JsonWriter::Layout::Compact);
        writer.BeginObject();
        WriteMembers(writer, "summary", whole);
        writer.Key("receiver").String(end.receiver).Key("interrupted").Bool(end.interrupted);
        writer.Key("cameraLost").Bool(end.lost).EndObject().Print(); // flushes
        return;
    }
    const sFrameCounts& c = whole.counts;
    std::printf("summary: %.1f s, %llu frames complete (%.1f frames/s, %.2f MB/s)%s\n", whole.at,
                static_cast<unsigned long long>(c.complete),
                PerSecond(c.complete, 0, whole.seconds), PerSecond(c.bytes, 0, whole.seconds) / 1e6,
                end.interrupted ? ", interrupted" : "");
    std::printf("  frames:  %s\n", CountsText(c).c_str());
    if (std::string packets = StatisticsText(whole.statistics); !packets.empty())
        std::printf("  packets: %s\n", packets.c_str());
    std::printf("  receiver: %s\n", end.receiver);
    std::fflush(stdout);
}

// The library asks for room for 512 packets; an unprivileged process gets
// at most net.core.rmem_max, and too small a buffer loses packets at full
// rate. Said once, before the rates, so a user who sees losses knows why.
void HintAtSocketBufferLimit()
{
    constexpr unsigned long kWanted = 512ul * 1472; // 512 packets of 1500 bytes
    unsigned long limit = 0;
    std::ifstream("/proc/sys/net/core/rmem_max") >> limit;
    if (limit != 0 && limit < kWanted)
        std::fprintf(stderr,
                     "tessra: note: socket receive buffers are capped at %lu KiB; at full rate "
                     "frames may be lost (raise it: sysctl -w net.core.rmem_max=%lu)\n",
                     limit / 1024, kWanted * 8);
}

// Which receiver the library chose at the stream start; the socket buffer
// limits only the collector.
const char* Receiver(hTcCamera camera)
{
    char driver[32] = {};
    if (TcAttrEnumGet(camera, "StatDriverType", driver, sizeof driver, nullptr) == TcErrNone &&
        std::strcmp(driver, "Filter") == 0)
        return "packet ring";
    HintAtSocketBufferLimit();
    return "UDP socket";
}

double Since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Waits until `until`; false early on Ctrl-C or a lost camera.
bool WaitUntil(Clock::time_point until, const Capture& capture, sEnd& end)
{
    while (Clock::now() < until) {
        std::this_thread::sleep_until(std::min(until, Clock::now() + kLook));
        end.interrupted = Interrupted();
        end.lost = capture.Health() != TcErrNone;
        if (end.interrupted || end.lost)
            return false;
    }
    return true;
}

struct sStreamRequest {
    std::string camera;
    double seconds = 10;
    bool json = false;
    bool control = true;
};

int StreamFor(hTcCamera camera, const sStreamRequest& request)
{
    Capture capture(camera, request.control, nullptr);
    std::string step;
    if (eTcError status = capture.Start(step); status != TcErrNone)
        return Fail(step + " on camera " + request.camera, status);
    sEnd end{Receiver(camera)};
    if (!request.json)
        std::printf("receiving through the %s; Ctrl-C ends sooner\n", end.receiver);
    const auto start = Clock::now();
    const auto stop = start + std::chrono::duration_cast<Clock::duration>(
                                  std::chrono::duration<double>(request.seconds));
    sInterval interval;
    for (auto last = start; last < stop;) {
        const bool whole = WaitUntil(std::min(last + std::chrono::seconds(1), stop), capture, end);
        const auto now = Clock::now();
        interval.before = interval.counts;
        interval.counts = capture.Counts();
        interval.statistics = ReadStatistics(camera);
        interval.seconds = std::chrono::duration<double>(now - last).count();
        interval.at = Since(start);
        if (!whole)
            break;
        PrintSecond(interval, request.json);
        last = now;
    }
    capture.Stop();
    sInterval summary;
    summary.counts = capture.Counts();
    summary.statistics = ReadStatistics(camera);
    summary.at = summary.seconds = Since(start);
    PrintSummary(summary, end, request.json);
    if (end.lost)
        return Fail("streaming from camera " + request.camera, TcErrUnplugged);
    return 0;
}

int Stream(const sCommand& command, int argc, char** argv)
{
    std::string secondsText = "10";
    sStreamRequest request;
    CameraOptions options;
    std::vector<std::string> positional;
    if (int usage = ParseArguments(command, argc, argv, {{"--json", &request.json}},
                                   {{"-s", "--seconds", &secondsText}},
                                   {1, 1, "stream takes one camera", true}, options, positional))
        return usage;
    if (!ParseSeconds(secondsText, request.seconds))
        return UsageError("--seconds takes a time from 0 to 86400 seconds", command);
    request.camera = positional[0];
    request.control = options.access == TcAccessMaster;
    InterruptScope interrupts;
    return WithCamera(request.camera, options,
                      [&](hTcCamera camera) { return StreamFor(camera, request); });
}

} // namespace

const sCommand kStreamCommand = {
    "stream",
    "CAMERA [--seconds S] [--json]",
    "stream without keeping the images; rates and counts once a second",
    "Streams for S seconds (10 by default) without keeping the images. Prints once a\n"
    "second the frames per second and MB/s of that second, the frames by status and\n"
    "the library's packet statistics so far, then a summary of the whole run.\n"
    "--json prints JSON Lines instead: one object a second ({\"type\": \"second\", ...})\n"
    "and a final {\"type\": \"summary\", ...}; nothing else goes to standard output.\n"
    "Ctrl-C ends the stream early with its summary and exits 0; a camera lost while\n"
    "streaming ends it with the summary and a message, and exits 1.\n"
    "The packet ring receives the stream when the program may open packet sockets\n"
    "(CAP_NET_RAW) and TESSRA_PACKET_RING is not 0; otherwise a UDP socket does.\n",
    kOptionMonitor | kOptionNoDiscovery,
    Stream,
};

} // namespace cli
