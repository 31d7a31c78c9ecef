#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

#include "AttributeValue.h"
#include "Capture.h"
#include "Cli.h"
#include "Commands.h"

namespace cli {

namespace {

constexpr const char* kUsage = "tessra stream [--monitor] CAMERA [--seconds S]";
constexpr const char* kDetails =
    "Streams for S seconds (10 by default) without keeping the images. Prints once a\n"
    "second the frames per second, the image data rate and the frames by status, with\n"
    "the camera's statistics where it offers them, then a summary. The packet ring\n"
    "receives the stream when the program may open packet sockets (CAP_NET_RAW) and\n"
    "TESSRA_PACKET_RING is not 0; otherwise a UDP socket does.\n";

// Printed each second when the camera has them.
constexpr const char* kStatistics[] = {
    "StatPacketsReceived", "StatPacketsMissed", "StatPacketsErroneous", "StatPacketsRequested",
    "StatPacketsResent",   "StatFramesDropped", "StatFramesCompleted",  "StatFrameRate",
};

std::string StatusCounts(const sFrameCounts& c)
{
    char text[160];
    std::snprintf(
        text, sizeof text, "complete %llu, missing data %llu, too small %llu, cancelled %llu",
        static_cast<unsigned long long>(c.complete), static_cast<unsigned long long>(c.missing),
        static_cast<unsigned long long>(c.tooSmall), static_cast<unsigned long long>(c.cancelled));
    std::string result = text;
    if (c.other != 0)
        result += ", other " + std::to_string(c.other);
    return result;
}

std::string Statistics(hTcCamera camera)
{
    std::string result;
    for (const char* name : kStatistics) {
        sTcAttrInfo info{};
        std::string value;
        if (TcAttrExists(camera, name) == TcErrNone &&
            TcAttrInfo(camera, name, &info) == TcErrNone &&
            ReadValue(camera, name, info, value) == TcErrNone)
            result += "  " + std::string(name) + " " + value;
    }
    return result;
}

// The rates over `seconds` since `before`, and the counts so far.
void Report(double seconds, const sFrameCounts& now, const sFrameCounts& before,
            const std::string& statistics)
{
    const double frames = static_cast<double>(now.complete - before.complete);
    const double bytes = static_cast<double>(now.bytes - before.bytes);
    std::printf("%.1f frames/s, %.1f MB/s; %s%s\n", seconds > 0 ? frames / seconds : 0.0,
                seconds > 0 ? bytes / seconds / 1e6 : 0.0, StatusCounts(now).c_str(),
                statistics.c_str());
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
void SayReceiver(hTcCamera camera)
{
    char driver[32] = {};
    if (TcAttrEnumGet(camera, "StatDriverType", driver, sizeof driver, nullptr) == TcErrNone &&
        std::strcmp(driver, "Filter") == 0) {
        std::printf("receiving through the packet ring\n");
        return;
    }
    std::printf("receiving through a UDP socket\n");
    HintAtSocketBufferLimit();
}

int StreamFor(hTcCamera camera, bool control, double seconds)
{
    using Clock = std::chrono::steady_clock;
    Capture capture(camera, control, nullptr);
    std::string step;
    if (eTcError status = capture.Start(step); status != TcErrNone)
        return Fail(step, status);
    SayReceiver(camera);
    const auto start = Clock::now();
    const auto end =
        start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    sFrameCounts previous;
    auto last = start;
    while (last < end) {
        const auto next = std::min<Clock::time_point>(last + std::chrono::seconds(1), end);
        std::this_thread::sleep_until(next);
        const sFrameCounts counts = capture.Counts();
        const auto now = Clock::now();
        // Rates of the last second; counts of the whole run.
        std::printf("at %.1f s: ", std::chrono::duration<double>(now - start).count());
        Report(std::chrono::duration<double>(now - last).count(), counts, previous,
               Statistics(camera));
        previous = counts;
        last = now;
    }
    capture.Stop();
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("summary: %.1f s, ", elapsed);
    Report(elapsed, capture.Counts(), sFrameCounts{}, Statistics(camera));
    return 0;
}

} // namespace

int Stream(int argc, char** argv)
{
    if (AsksForHelp(argc, argv))
        return Help(kUsage, kDetails);
    double seconds = 0;
    if (int usage = 0; !TakeSeconds(argc, argv, "10", kUsage, seconds, usage))
        return usage;
    CameraOptions options;
    std::vector<std::string> positional;
    if (int usage = ParseCameraCommand(argc, argv, {kUsage, 1, 1, "stream takes one camera"},
                                       options, positional))
        return usage;
    return WithCamera(positional[0], options, [&](hTcCamera camera) {
        return StreamFor(camera, options.access == TcAccessMaster, seconds);
    });
}

} // namespace cli
