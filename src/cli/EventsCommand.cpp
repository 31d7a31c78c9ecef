/*
 * Listens to a camera's events and prints them as lines. Events parses the options and opens the
 * camera, then Listen works in a fixed order: enable the offered events, read the tick rate,
 * register the callback, start the stream if asked, wait, and undo those steps in reverse.
 * PrintEvents runs on the library's thread and shares one sPrinter with Listen, which fills in the
 * frequency before registering and reads the count for its summary after unregistering.
 */
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "Capture.h"
#include "Cli.h"
#include "Commands.h"
#include "Interrupt.h"

namespace cli {

namespace {

// Events of the acquisition's end arrive after it stopped.
constexpr auto kLinger = std::chrono::milliseconds(500);

struct sPrinter {
    uint32_t frequency = 0; // ticks per second; 0 unknown
    // Atomic because the event thread adds to it and the command's thread reads it for the
    // summary.
    std::atomic<uint64_t> printed{0};
};

// On the library's event thread.
void PrintEvents(void* context, hTcCamera, const sTcCameraEvent* events, uint32_t count)
{
    auto* printer = static_cast<sPrinter*>(context);
    for (uint32_t i = 0; i < count; ++i) {
        const sTcCameraEvent& e = events[i];
        // The stamp comes in two 32-bit halves; widening the high one before the shift keeps its
        // bits. High 1 and low 5 give 4294967301.
        const uint64_t ticks = (uint64_t{e.TimeHigh} << 32) | e.TimeLow;
        // Stays empty when the frequency is unknown, so the line has no seconds and nothing is
        // divided by zero.
        char seconds[32] = "";
        if (printer->frequency != 0)
            std::snprintf(seconds, sizeof seconds, " (%.6f s)",
                          static_cast<double>(ticks) / printer->frequency);
        std::printf("event %u  time %llu%s  data %u %u %u %u\n", e.Id,
                    static_cast<unsigned long long>(ticks), seconds, e.Words[0], e.Words[1],
                    e.Words[2], e.Words[3]);
    }
    // Into a pipe or file stdout is fully buffered, so without this flush a batch would show up
    // late.
    std::fflush(stdout);
    printer->printed += count;
}

// Polls rather than sleeping once, so Ctrl-C is noticed within about 50 ms; 0 seconds returns at
// once.
void WaitFor(double seconds)
{
    using Clock = std::chrono::steady_clock;
    // The clock counts whole ticks, so a fractional time such as 0.5 s needs the cast.
    const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                        std::chrono::duration<double>(seconds));
    while (!Interrupted() && Clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

int Listen(hTcCamera camera, double seconds, bool acquire)
{
    uint32_t offered = 0;
    if (eTcError status = TcAttrUint32Get(camera, "EventsInquiry", &offered); status != TcErrNone)
        return Fail("reading EventsInquiry (does the camera send events?)", status);
    if (eTcError status = TcAttrUint32Set(camera, "EventsEnable", offered); status != TcErrNone)
        return Fail("setting EventsEnable", status);
    sPrinter printer;
    if (TcAttrUint32Get(camera, "TimeStampFrequency", &printer.frequency) != TcErrNone)
        printer.frequency = 0;
    int result = 0;
    // Registered before the stream starts, so events of the acquisition's start find the callback
    // in place. The library is given a pointer to the local printer, so once this succeeds the
    // function must unregister before it returns.
    if (eTcError status = TcCameraEventCallbackRegister(camera, PrintEvents, &printer);
        status != TcErrNone) {
        result = Fail("registering the event callback", status);
    } else {
        std::printf("events 0x%08X enabled; listening for %g s (Ctrl-C ends sooner)\n", offered,
                    seconds);
        std::fflush(stdout);
        Capture capture(camera, true, nullptr);
        std::string step;
        eTcError started = acquire ? capture.Start(step) : TcErrNone;
        if (started != TcErrNone) {
            result = Fail(step, started);
        } else {
            WaitFor(seconds);
            capture.Stop();
            // The callback is still registered during this pause, so late events get printed;
            // Ctrl-C skips the pause.
            if (acquire && !Interrupted())
                std::this_thread::sleep_for(kLinger);
        }
        TcCameraEventCallbackUnRegister(camera, PrintEvents);
    }
    TcAttrUint32Set(camera, "EventsEnable", 0); // best effort: the close ends them too
    std::printf("%llu events%s\n", static_cast<unsigned long long>(printer.printed.load()),
                Interrupted() ? " (interrupted)" : "");
    // Only a listening that worked, saw nothing and did not stream gets this hint.
    if (result == 0 && printer.printed == 0 && !acquire)
        std::printf("(many events come only while the camera acquires: try --acquire)\n");
    return result;
}

int Events(const sCommand& command, int argc, char** argv)
{
    std::string secondsText = "5";
    bool acquire = false;
    CameraOptions options;
    std::vector<std::string> positional;
    if (int usage = ParseArguments(command, argc, argv, {{"--acquire", &acquire}},
                                   {{"-s", "--seconds", &secondsText}},
                                   {1, 1, "events takes one camera", true}, options, positional))
        return usage;
    double seconds = 0;
    // Checked before the camera is opened, so a bad time costs no connection.
    if (!ParseSeconds(secondsText, seconds))
        return UsageError("--seconds takes a time from 0 to 86400 seconds", command);
    InterruptScope interrupts;
    return WithCamera(positional[0], options,
                      [&](hTcCamera camera) { return Listen(camera, seconds, acquire); });
}

} // namespace

const sCommand kEventsCommand = {
    "events",
    "CAMERA [--seconds S] [--acquire]",
    "print the camera's events as they arrive",
    "Enables every event the camera offers (\"EventsInquiry\" into \"EventsEnable\"),\n"
    "prints each event as it arrives for S seconds (5 by default), then disables them\n"
    "again. A line gives the event id, its time stamp in camera ticks (and seconds,\n"
    "by \"TimeStampFrequency\") and its four data words; the first word is the block\n"
    "id of the frame it belongs to.\n"
    "Many events come only while the camera acquires (exposure end per frame,\n"
    "acquisition start and end): --acquire streams meanwhile (frames are not kept);\n"
    "without it the command only listens, for events another cause brings (triggers,\n"
    "inputs). Events need control of the camera.\n"
    "Ctrl-C ends the listening early, cleanly, and exits 0.\n",
    kOptionNoDiscovery,
    Events,
};

} // namespace cli
