#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>

#include "Capture.h"
#include "Cli.h"
#include "Commands.h"
#include "FrameImage.h"

namespace cli {

namespace {

constexpr const char* kUsage = "tessra grab [--monitor] CAMERA [-n N] [-o DIR]";
constexpr const char* kDetails =
    "Saves N complete frames (1 by default, at most 1000) in DIR (the current\n"
    "directory by default) as frame-COUNT.pgm or .ppm, COUNT being the camera's\n"
    "frame count: grey formats as P5, colour as P6 in RGB order, Bayer mosaics\n"
    "interpolated to colour (P6); samples wider than 8 bits are scaled to 16 bits\n"
    "(maxval 65535).\n";
constexpr uint32_t kMostFrames = 1000;
// A camera that sends no complete frame for this long is given up.
constexpr auto kPatience = std::chrono::seconds(10);

struct sGrabbed {
    sTcFrame frame;
    std::vector<uint8_t> bytes;
};

// Complete frames, copied on the frame thread and taken by the command's
// own thread, which does the slow part (converting and writing).
class Inbox {
public:
    explicit Inbox(size_t wanted) : wanted(wanted) {}

    void Put(const sTcFrame& frame)
    {
        std::lock_guard lock(mutex);
        if (accepted == wanted)
            return;
        ++accepted;
        const auto* bytes = static_cast<const uint8_t*>(frame.ImageBuffer);
        frames.push_back({frame, std::vector<uint8_t>(bytes, bytes + frame.ImageSize)});
        ready.notify_one();
    }

    bool Take(sGrabbed& out)
    {
        std::unique_lock lock(mutex);
        if (!ready.wait_for(lock, kPatience, [&] { return !frames.empty(); }))
            return false;
        out = std::move(frames.front());
        frames.pop_front();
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

// Writes one frame; false (reported) when it cannot be converted or written.
bool Save(const sGrabbed& grabbed, const std::string& directory, std::string& name)
{
    sPnmImage image;
    if (!FrameToPnm(grabbed.frame, image)) {
        std::fprintf(stderr, "tessra: frame %u: format %u at %ux%u cannot be saved\n",
                     grabbed.frame.FrameCount, grabbed.frame.Format, grabbed.frame.Width,
                     grabbed.frame.Height);
        return false;
    }
    char file[32];
    std::snprintf(file, sizeof file, "frame-%05u.%s", grabbed.frame.FrameCount, image.extension);
    name = file;
    const std::string path = directory + "/" + name;
    FILE* out = std::fopen(path.c_str(), "wb");
    bool written =
        out != nullptr &&
        std::fwrite(image.header.data(), 1, image.header.size(), out) == image.header.size() &&
        std::fwrite(image.samples.data(), 1, image.samples.size(), out) == image.samples.size();
    if (out != nullptr && std::fclose(out) != 0)
        written = false;
    if (!written)
        std::fprintf(stderr, "tessra: writing %s: %s\n", path.c_str(), std::strerror(errno));
    return written;
}

// Like mkdir -p; false (reported) when one cannot be made.
bool MakeDirectories(const std::string& path)
{
    for (size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
        const std::string prefix = path.substr(0, end);
        if (::mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) {
            std::fprintf(stderr, "tessra: creating %s: %s\n", prefix.c_str(), std::strerror(errno));
            return false;
        }
        if (end == std::string::npos)
            return true;
    }
}

int GrabFrames(hTcCamera camera, bool control, uint32_t count, const std::string& directory)
{
    Inbox inbox(count);
    Capture capture(camera, control, [&](const sTcFrame& frame) { inbox.Put(frame); });
    std::string step;
    if (eTcError status = capture.Start(step); status != TcErrNone)
        return Fail(step, status);
    const bool terminal = ::isatty(STDOUT_FILENO) == 1;
    std::string first, last;
    for (uint32_t saved = 0; saved < count; ++saved) {
        sGrabbed grabbed;
        if (!inbox.Take(grabbed)) {
            const sFrameCounts c = capture.Counts();
            std::fprintf(stderr,
                         "tessra: no complete frame for %lld s (missing data %llu, too small "
                         "%llu, cancelled %llu)\n",
                         static_cast<long long>(kPatience.count()),
                         static_cast<unsigned long long>(c.missing),
                         static_cast<unsigned long long>(c.tooSmall),
                         static_cast<unsigned long long>(c.cancelled));
            return 1;
        }
        if (!Save(grabbed, directory, last))
            return 1;
        if (first.empty())
            first = last;
        if (terminal) {
            std::printf("\rgrabbed %u/%u frames", saved + 1, count);
            std::fflush(stdout);
        }
    }
    capture.Stop();
    if (terminal)
        std::printf("\n");
    std::printf("%u frame%s saved in %s (%s%s%s)\n", count, count == 1 ? "" : "s",
                directory.c_str(), first.c_str(), count == 1 ? "" : " to ",
                count == 1 ? "" : last.c_str());
    return 0;
}

} // namespace

int Grab(int argc, char** argv)
{
    if (AsksForHelp(argc, argv))
        return Help(kUsage, kDetails);
    std::string countText = "1", directory = ".", problem;
    if (!TakeValueOptions(
            argc, argv, {{"-n", "--frames", &countText}, {"-o", "--output", &directory}}, problem))
        return UsageError(problem, kUsage);
    uint32_t count = 0;
    if (!ParseUint32(countText.c_str(), count) || count == 0 || count > kMostFrames)
        return UsageError("-n takes a number of frames from 1 to 1000", kUsage);
    CameraOptions options;
    std::vector<std::string> positional;
    if (int usage = ParseCameraCommand(argc, argv, {kUsage, 1, 1, "grab takes one camera"}, options,
                                       positional))
        return usage;
    if (!MakeDirectories(directory))
        return 1;
    return WithCamera(positional[0], options, [&](hTcCamera camera) {
        return GrabFrames(camera, options.access == TcAccessMaster, count, directory);
    });
}

} // namespace cli
