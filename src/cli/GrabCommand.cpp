/*
 * Saves a number of complete frames from one camera as files. Two threads share an Inbox: the
 * capture's callback copies frames in with Put, and the command's thread takes them out through
 * NextFrame and writes them with SaveFrame, so slow disk work does not hold up the frame thread.
 * Grab checks the options and makes the directory before opening the camera; GrabFrames then runs
 * the loop until enough frames are saved or the wait ends for another reason.
 */
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>

#include "Capture.h"
#include "Cli.h"
#include "Commands.h"
#include "FrameFiles.h"
#include "Interrupt.h"

namespace cli {

namespace {

// The usage error and the help text spell out 1000 too, so a change here must reach them.
constexpr uint32_t kMostFrames = 1000;
// A camera that sends no complete frame for this long is given up.
constexpr auto kPatience = std::chrono::seconds(10);
// How often the wait looks at Ctrl-C and at the camera's health.
constexpr auto kLook = std::chrono::milliseconds(100);
// Copies waiting to be written, at most.
constexpr size_t kMostWaiting = 16;

// Complete frames, copied on the frame thread and taken by the command's
// own thread, which does the slow part (converting and writing).
class Inbox {
public:
    explicit Inbox(size_t wanted) : wanted(wanted) {}

    void Put(const sTcFrame& frame)
    {
        std::lock_guard lock(mutex);
        // Frames that come faster than the disk takes them are let go: the
        // next ones are saved instead, and memory stays bounded.
        if (accepted == wanted || frames.size() >= kMostWaiting)
            return;
        // Counts frames let in, not frames saved. With 3 wanted, the fourth is refused even if the
        // queue is empty, so nothing is copied that would not be used.
        ++accepted;
        // Never past the buffer, whatever the record says.
        const size_t size = std::min(frame.ImageSize, frame.ImageBufferSize);
        const auto* bytes = static_cast<const uint8_t*>(frame.ImageBuffer);
        // The bytes are copied here, but the copied record still points at the library's buffer
        // until Take corrects it.
        frames.push_back({frame, std::vector<uint8_t>(bytes, bytes + size)});
        ready.notify_one();
    }

    // A frame within `wait`, or false.
    bool Take(sGrabbed& out, std::chrono::milliseconds wait)
    {
        std::unique_lock lock(mutex);
        // The predicate is tested before waiting and after each wake-up, so a frame queued earlier
        // is not missed and a spurious wake-up does not return an empty queue.
        if (!ready.wait_for(lock, wait, [&] { return !frames.empty(); }))
            return false;
        out = std::move(frames.front());
        frames.pop_front();
        // Done after the move, so the pointer refers to the vector the caller now owns. The size
        // becomes that of the copy.
        out.frame.ImageBuffer = out.bytes.data();
        out.frame.ImageBufferSize = static_cast<uint32_t>(out.bytes.size());
        return true;
    }

private:
    const size_t wanted;
    size_t accepted = 0;
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<sGrabbed> frames;
};

enum class eWait { Frame, Interrupted, Lost, TimedOut };

// The next complete frame, or why there is none.
eWait NextFrame(Inbox& inbox, const Capture& capture, sGrabbed& grabbed, eTcError& lost)
{
    // Set anew on each call, so the patience applies to each frame and not to the whole grab.
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    // A queued frame is returned before the other checks, even after Ctrl-C. With none, each round
    // waits up to 100 ms, so the 10 s deadline allows about 100 rounds.
    while (!inbox.Take(grabbed, kLook)) {
        if (Interrupted())
            return eWait::Interrupted;
        // Assigned within the condition, so the caller has the status to report when the camera is
        // lost.
        if (lost = capture.Health(); lost != TcErrNone)
            return eWait::Lost;
        if (std::chrono::steady_clock::now() >= deadline)
            return eWait::TimedOut;
    }
    return eWait::Frame;
}

struct sGrabRequest {
    std::string camera;
    uint32_t count = 1;
    std::string directory = ".";
    eFileFormat format = eFileFormat::Tiff;
    bool control = true;
};

int TimedOut(const Capture& capture)
{
    const sFrameCounts c = capture.Counts();
    std::fprintf(
        stderr,
        "tessra: no complete frame for %lld s (missing data %llu, too small %llu, "
        "cancelled %llu)\n",
        static_cast<long long>(kPatience.count()), static_cast<unsigned long long>(c.missing),
        static_cast<unsigned long long>(c.tooSmall), static_cast<unsigned long long>(c.cancelled));
    return 1;
}

int GrabFrames(hTcCamera camera, const sGrabRequest& request)
{
    // Declared before the capture, whose callback refers to it: locals are destroyed in reverse
    // order, so the inbox outlives the capture.
    Inbox inbox(request.count);
    Capture capture(camera, request.control, [&](const sTcFrame& frame) { inbox.Put(frame); });
    std::string step;
    if (eTcError status = capture.Start(step); status != TcErrNone)
        return Fail(step + " on camera " + request.camera, status);
    const bool terminal = ::isatty(STDOUT_FILENO) == 1;
    std::string first, last;
    uint32_t saved = 0;
    // Moves on only after a successful save, so after a break it holds the number of files
    // written.
    for (; saved < request.count; ++saved) {
        sGrabbed grabbed;
        eTcError lost = TcErrNone;
        const eWait waited = NextFrame(inbox, capture, grabbed, lost);
        if (waited == eWait::Interrupted)
            break;
        if (waited == eWait::Lost)
            return Fail("grabbing frames from camera " + request.camera, lost);
        if (waited == eWait::TimedOut)
            return TimedOut(capture);
        if (!SaveFrame(grabbed, request.directory, request.format, last))
            return 1;
        if (first.empty())
            first = last;
        // The carriage return redraws one line in place; left out when stdout is a pipe or file,
        // where it would only clutter the output.
        if (terminal) {
            std::printf("\rframe %u/%u", saved + 1, request.count);
            std::fflush(stdout);
        }
    }
    capture.Stop();
    if (terminal && saved > 0)
        std::printf("\n");
    // Empty for no frames, one name for a single frame, otherwise "frame-00007.tif to
    // frame-00009.tif".
    const std::string range = saved <= 1 ? first : first + " to " + last;
    // Only an interruption gets here with too few frames; the other failures have already
    // returned.
    if (saved < request.count) {
        std::fprintf(stderr, "tessra: interrupted: %u of %u frames saved in %s%s%s%s\n", saved,
                     request.count, request.directory.c_str(), saved ? " (" : "", range.c_str(),
                     saved ? ")" : "");
        return kInterruptedExit;
    }
    std::printf("%u frame%s saved in %s (%s)\n", saved, saved == 1 ? "" : "s",
                request.directory.c_str(), range.c_str());
    return 0;
}

// Both PNM spellings mean the same: the frame, not the option, decides between .pgm and .ppm.
bool ReadFormat(const std::string& text, eFileFormat& format)
{
    if (text == "tiff" || text == "tif")
        format = eFileFormat::Tiff;
    else if (text == "pgm" || text == "pnm")
        format = eFileFormat::Pnm;
    else
        return false;
    return true;
}

int Grab(const sCommand& command, int argc, char** argv)
{
    std::string countText = "1", formatText = "tiff";
    sGrabRequest request;
    CameraOptions options;
    std::vector<std::string> positional;
    if (int usage = ParseArguments(command, argc, argv, {},
                                   {{"-n", "--frames", &countText},
                                    {"-o", "--output", &request.directory},
                                    {"-f", "--format", &formatText}},
                                   {1, 1, "grab takes one camera", true}, options, positional))
        return usage;
    if (!ParseUint32(countText, request.count) || request.count == 0 || request.count > kMostFrames)
        return UsageError("-n takes a number of frames from 1 to 1000", command);
    if (!ReadFormat(formatText, request.format))
        return UsageError("--format takes tiff or pgm", command);
    if (request.directory.empty())
        return UsageError("-o takes a directory", command);
    if (!MakeDirectories(request.directory))
        return 1;
    request.camera = positional[0];
    // Only master access lets the capture take control; any other access makes it run without.
    request.control = options.access == TcAccessMaster;
    // In place before the camera is opened, so Ctrl-C during the opening is noticed too.
    InterruptScope interrupts;
    const int result = WithCamera(request.camera, options,
                                  [&](hTcCamera camera) { return GrabFrames(camera, request); });
    // A failure after Ctrl-C counts as interrupted, whatever code it had; if all frames were saved
    // anyway, the result stays 0.
    return Interrupted() && result != 0 ? kInterruptedExit : result;
}

} // namespace

const sCommand kGrabCommand = {
    "grab",
    "CAMERA [-n N] [-o DIR] [--format tiff|pgm]",
    "save frames as TIFF (or PGM/PPM) files",
    "Saves N complete frames (1 by default, at most 1000) in DIR (the current\n"
    "directory by default, made when missing) as frame-COUNT.tif, COUNT being the\n"
    "camera's frame count. TIFF files keep the frame's samples: grey formats as one\n"
    "sample, colour as RGB, Bayer mosaics interpolated to colour, YUV converted to\n"
    "RGB; 16-bit formats stay 16-bit. --format pgm writes binary PNM files instead\n"
    "(.pgm grey, .ppm colour). On a terminal a progress line counts the frames.\n"
    "Frames that come faster than the disk takes them are skipped (COUNT jumps).\n"
    "Any image viewer opens the files (e.g. display DIR/frame-*.tif; tiffinfo shows\n"
    "their fields). Ctrl-C stops the capture cleanly (the frames come back, the\n"
    "camera is closed and its control released) and exits 130.\n",
    kOptionMonitor | kOptionNoDiscovery,
    Grab,
};

} // namespace cli
