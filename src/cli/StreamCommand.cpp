/*
 * Streams from one camera for a set time, reports once a second and closes with a summary. Stream
 * checks the arguments and opens the camera; StreamFor starts a Capture, sleeps in WaitUntil
 * between reports, and hands counts and statistics to PrintSecond and PrintSummary. How the run
 * ended is collected in one sStreamEnd, which WaitUntil updates and the summary and exit code use.
 */
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <thread>

#include "Capture.h"
#include "Cli.h"
#include "Commands.h"
#include "Interrupt.h"
#include "StreamReport.h"

namespace cli {

namespace {

using Clock = std::chrono::steady_clock;

// How often the loop looks at Ctrl-C and at the camera's health.
constexpr auto kLook = std::chrono::milliseconds(100);

// The library asks for room for 512 packets; an unprivileged process gets
// at most net.core.rmem_max, and too small a buffer loses packets at full
// rate. Said once, before the rates, so a user who sees losses knows why.
void HintAtSocketBufferLimit()
{
    // 1472 is the 1500 bytes of a packet less 20 for the IPv4 header and 8 for UDP. The product is
    // 753,664 bytes, or 736 KiB.
    constexpr unsigned long kWanted = 512ul * 1472; // 512 packets of 1500 bytes
    unsigned long limit = 0;
    std::ifstream("/proc/sys/net/core/rmem_max") >> limit;
    // The limit stays 0 when the file cannot be read, and then nothing is said. A limit of 212,992
    // is below the wanted size and is printed as 208 KiB.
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
    // Must be asked after the stream has started. Without the statistic, or with any other value,
    // the UDP socket is assumed.
    char driver[32] = {};
    if (TcAttrEnumGet(camera, "StatDriverType", driver, sizeof driver, nullptr) == TcErrNone &&
        std::strcmp(driver, "Filter") == 0)
        return kPacketRing;
    HintAtSocketBufferLimit();
    return kUdpSocket;
}

double Since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Waits until `until`; false early on Ctrl-C or a lost camera.
bool WaitUntil(Clock::time_point until, const Capture& capture, sStreamEnd& end)
{
    while (Clock::now() < until) {
        // Sleeps at most 100 ms at a time, so Ctrl-C or a lost camera is noticed soon. The checks
        // follow each sleep, the last one too, so false can come back even when the time is up.
        std::this_thread::sleep_until(std::min(until, Clock::now() + kLook));
        end.interrupted = Interrupted();
        end.lost = capture.Health() != TcErrNone;
        if (end.interrupted || end.lost)
            return false;
    }
    return true;
}

// A stream that completed no frame failed, however it ended: a script that
// checks the exit status learns that nothing usable came. Said on standard
// error too, which --json leaves free.
bool NoFrameCompleted(const sFrameCounts& counts, const std::string& camera)
{
    if (counts.complete != 0)
        return false;
    std::fprintf(stderr, "tessra: no complete frame from camera %s\n", camera.c_str());
    return true;
}

struct sStreamRequest {
    std::string camera;
    double seconds = 10;
    bool json = false;
    // False with --monitor; passed to Capture, which gets it along with the camera handle.
    bool control = true;
};

int StreamFor(hTcCamera camera, const sStreamRequest& request)
{
    Capture capture(camera, request.control, nullptr);
    std::string step;
    if (eTcError status = capture.Start(step); status != TcErrNone)
        return Fail(step + " on camera " + request.camera, status);
    sStreamEnd end;
    end.receiver = Receiver(camera);
    if (!request.json)
        std::printf("receiving through the %s; Ctrl-C ends sooner\n", end.receiver);
    const auto start = Clock::now();
    const auto stop = start + std::chrono::duration_cast<Clock::duration>(
                                  std::chrono::duration<double>(request.seconds));
    sInterval interval;
    // Each deadline is one second after the last report, cut off at the stop: 2.5 seconds give
    // lines at about 1, 2 and 2.5. With 0 seconds the loop is skipped and only the summary
    // appears.
    for (auto last = start; last < stop;) {
        const bool whole = WaitUntil(std::min(last + std::chrono::seconds(1), stop), capture, end);
        const auto now = Clock::now();
        // The old counts must be saved before the new ones replace them, since the rates come from
        // their difference.
        interval.before = interval.counts;
        interval.counts = capture.Counts();
        interval.statistics = ReadStatistics(camera);
        // The measured time, not the planned second, so a late wake-up does not inflate the rates.
        interval.seconds = std::chrono::duration<double>(now - last).count();
        interval.at = Since(start);
        // A second cut short gets no line of its own; its frames appear in the summary.
        if (!whole)
            break;
        PrintSecond(interval, request.json);
        last = now;
    }
    // Stopped before the last counts are read, so the summary covers everything up to the stop.
    capture.Stop();
    sInterval summary;
    summary.counts = capture.Counts();
    summary.statistics = ReadStatistics(camera);
    // Left without earlier counts and given the full time, so the summary's rates are averages
    // over the run.
    summary.at = summary.seconds = Since(start);
    PrintSummary(summary, end, request.json);
    // A lost camera fails the command even if frames had completed, and takes the place of the
    // message about no complete frame.
    if (end.lost)
        return Fail("streaming from camera " + request.camera, TcErrUnplugged);
    return NoFrameCompleted(summary.counts, request.camera) ? 1 : 0;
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
    // Set up before the camera is opened and kept until the function returns, so it spans the
    // whole stream.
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
    "second the frames per second and MB/s of that second, and the frames complete\n"
    "and incomplete and the packets missed and resent so far, and the causes of loss\n"
    "that happened (dropped by this host, recovered, given up, late, duplicate,\n"
    "reordered, from a wrong sender) where the library counts them; then a summary of\n"
    "the whole run with every frame status and packet count, ending with one sentence\n"
    "that names the main cause of loss and its fix.\n"
    "--json prints JSON Lines instead: one object a second ({\"type\": \"second\", ...})\n"
    "and a final {\"type\": \"summary\", ...} with that sentence as \"verdict\" and its\n"
    "cause as \"mainCause\"; nothing else goes to standard output.\n"
    "Exits 0 when at least one frame arrived complete, and 1 when none did. Ctrl-C\n"
    "ends the stream early with its summary and the same exit status; a camera lost\n"
    "while streaming ends it with the summary and a message, and exits 1.\n"
    "The packet ring receives the stream when the program may open packet sockets\n"
    "(CAP_NET_RAW) and TESSRA_PACKET_RING is not 0; otherwise a UDP socket does.\n",
    kOptionMonitor | kOptionNoDiscovery,
    Stream,
};

} // namespace cli
